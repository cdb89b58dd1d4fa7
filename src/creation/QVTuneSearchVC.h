#pragma once

#include "creation/QVCreationScreen.h"
#include "creation/QVIncludeTuneView.h"
#include "creation/QVTuneListViewModel.h"
#include "network/QVRequestGroup.h"
#include "screens/QVBaseTableVC.h"

#include <QPointer>

#include <memory>

class QLineEdit;

// "/create.flow/tune.search/": tunes by keyword (at most 30 UTF-16 units).
// When a search finds nothing the missing-tune form fills the screen.
class QVTuneSearchVC : public QVBaseTableVC, public QVIncludeTuneViewDelegate, public QVCreationScreen {
  Q_OBJECT
 public:
  static constexpr int kMaxKeywordLength = 30;
  static inline const QString kKeywordTooLong = QStringLiteral("搜索关键字不能超过 30 个字 >.<");

  explicit QVTuneSearchVC(QObject* parent = nullptr);
  ~QVTuneSearchVC() override;

  std::shared_ptr<QVTuneListViewModel> tuneListViewModel();
  QLineEdit* searchBar();
  QVIncludeTuneView* includeTuneView();
  void searchWithKeyword(const QString& keyword);
  void submitBtnPress() override;

  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  platform::ui::ListCell* cellForRowAtIndexPath(platform::ui::TableView& tableView,
                                                const platform::ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(platform::ui::TableView& tableView,
                                 const platform::ui::IndexPath& indexPath) override;
  double heightForHeaderInSection(platform::ui::TableView& tableView, int section) override;
  QWidget* viewForHeaderInSection(platform::ui::TableView& tableView, int section) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tableView,
                               const platform::ui::IndexPath& indexPath) override;
  void registerCell() override;

 protected:
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

 private:
  bool showsIncludeTuneView() const;
  void searchBarTextDidChange(const QString& text);
  void searchButtonClicked();

  std::shared_ptr<QVTuneListViewModel> tuneListViewModel_;
  QPointer<QLineEdit> searchBar_;
  QPointer<QVIncludeTuneView> includeTuneView_;
  // Last, so that the screen's requests are cancelled before the rest goes;
  // their answers come on the main thread while it lives.
  QVRequestGroup requests_{QVRequestGroup::Delivery::OnMainThread};
};
