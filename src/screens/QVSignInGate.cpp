/*
 * Lets an action go on only for a signed-in user with a complete profile; otherwise it presents,
 * from `screen`, the screen that gets the user there.
 */
#include "screens/QVSignInGate.h"

#include "model/QVUserModel.h"
#include "screens/QVRouting.h"
#include "screens/Routes.h"

bool passSignInGate(platform::ui::ScreenController& screen) {
  switch (QVUserModel::loginState()) {
    case QVUserModel::LoginStateSignedIn:
      return true;
    case QVUserModel::LoginStateProfileIncomplete: {
      const auto user = QVUserModel::currentUser();
      // With no current user, or a user without an id, the edit route is built from an empty id.
      presentViewControllerWithRoute(screen,
                                     Routes::userEdit(user ? user->_id.value_or(QString()) : QString()));
      return false;
    }
    default:
      presentViewControllerWithRoute(screen, Routes::kLogin);
      return false;
  }
}
