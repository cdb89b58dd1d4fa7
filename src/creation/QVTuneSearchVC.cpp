/*
 * Runs the tune search: a line edit in the navigation bar feeds keywords to a search-mode list
 * model whose results fill the table. Keywords longer than kMaxKeywordLength raise an error while
 * typing and are refused on return. When a non-empty keyword leaves the list empty, the section
 * header becomes the missing-tune form; its submit sends the tune and singer names through the
 * screen's request group and reports the answer. Picking a row goes through pickTune like the tab
 * picker.
 */
#include "creation/QVTuneSearchVC.h"

#include "creation/QVCommonIncludeTuneAPI.h"
#include "creation/QVTunePicking.h"
#include "creation/QVTuneTableViewCell.h"
#include "model/QVSuccessModel.h"
#include "network/QVAPIError.h"
#include "network/QVMappedResponse.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressOverlay.h"

#include <QLineEdit>

using platform::ui::IndexPath;
using platform::ui::ProgressOverlay;
using platform::ui::TableView;

namespace {

const QString kSearchTuneCellIdentifier = QStringLiteral("QVTuneTableViewCell");

// QString::size() counts UTF-16 code units, so 31 units are too long and 30 pass.
bool isTooLong(const QString& keyword) { return keyword.size() > QVTuneSearchVC::kMaxKeywordLength; }

}  // namespace

QVTuneSearchVC::QVTuneSearchVC(QObject* parent) : QVBaseTableVC(parent) {
  setSeparatorStyle(platform::ui::TableView::SeparatorStyle::SingleLine);
}

QVTuneSearchVC::~QVTuneSearchVC() {
  detachFromViewModels();
  // Clears the form's delegate so a form that outlives this screen does not call back into it.
  if (includeTuneView_) includeTuneView_->setDelegate(nullptr);
}

std::shared_ptr<QVTuneListViewModel> QVTuneSearchVC::tuneListViewModel() {
  if (!tuneListViewModel_) {
    tuneListViewModel_ = std::make_shared<QVTuneListViewModel>();
    // In search mode sendPage loads nothing until a non-empty keyword is set.
    tuneListViewModel_->isSearch = true;
    tuneListViewModel_->setBaseListVC(this);
  }
  return tuneListViewModel_;
}

QLineEdit* QVTuneSearchVC::searchBar() {
  if (!searchBar_) {
    searchBar_ = new QLineEdit;
    searchBar_->setObjectName(QStringLiteral("searchBar"));
    searchBar_->setFixedSize(300, 36);
    searchBar_->setPlaceholderText(QStringLiteral("搜索"));
    searchBar_->setClearButtonEnabled(true);
    searchBar_->setStyleSheet(
        QStringLiteral("QLineEdit { background: #333333; color: white; border: none; border-radius: 5px; "
                       "padding: 0 8px; }"));
    // textEdited fires on user edits only, not on programmatic setText.
    connect(searchBar_, &QLineEdit::textEdited, this,
            [this](const QString& text) { searchBarTextDidChange(text); });
    connect(searchBar_, &QLineEdit::returnPressed, this, [this] { searchButtonClicked(); });
    // editingFinished fires on return or on focus loss; clearing focus dismisses the keyboard
    // either way.
    connect(searchBar_, &QLineEdit::editingFinished, searchBar_, [bar = searchBar_] { bar->clearFocus(); });
  }
  return searchBar_;
}

QVIncludeTuneView* QVTuneSearchVC::includeTuneView() {
  if (!includeTuneView_) {
    includeTuneView_ = new QVIncludeTuneView;
    includeTuneView_->setDelegate(this);
  }
  return includeTuneView_;
}

void QVTuneSearchVC::viewDidLoad() {
  setListViewModel(tuneListViewModel());
  QVBaseTableVC::viewDidLoad();
  tableView()->setRowHeight(QVTuneTableViewCell::heightForCell());
  navigationItem().setTitleView(searchBar());
  searchBar()->setFocus();
}

void QVTuneSearchVC::viewDidAppear(bool animated) {
  QVBaseTableVC::viewDidAppear(animated);
  // Focus given before the bar was in the window does not hold.
  if (!tuneListViewModel()->keyword) searchBar()->setFocus();
}

void QVTuneSearchVC::searchBarTextDidChange(const QString& text) {
  // Typing past the limit only warns; the text stays and the search button refuses it.
  if (isTooLong(text)) ProgressOverlay::showError(kKeywordTooLong);
}

void QVTuneSearchVC::searchButtonClicked() {
  const QString text = searchBar()->text();
  if (isTooLong(text)) {
    ProgressOverlay::showError(kKeywordTooLong);
    return;
  }
  // An empty keyword passes through here; the search-mode model then sends nothing.
  searchWithKeyword(text);
}

void QVTuneSearchVC::searchWithKeyword(const QString& keyword) {
  searchBar()->clearFocus();
  // The keyword must be stored before loadData, since sendPage reads it from the model.
  tuneListViewModel()->keyword = keyword;
  tuneListViewModel()->loadData();
}

void QVTuneSearchVC::submitBtnPress() {
  const QString tuneName = includeTuneView()->tuneNameTextField()->text();
  // A blank or whitespace-only tune name is refused; the singer name may be empty.
  if (tuneName.trimmed().isEmpty()) {
    ProgressOverlay::showError(QStringLiteral("请填写歌曲名"));
    return;
  }
  // The black mask stays until a handler replaces it with a success or error message.
  ProgressOverlay::show(ProgressOverlay::Mask::Black);
  auto api = std::make_shared<QVCommonIncludeTuneAPI>();
  api->tuneName = tuneName;
  api->singerName = includeTuneView()->singerTextField()->text();
  // Thanks only for an answer that says the request was taken.
  api->setCompletionHandler([](const QVMappedResponse& result) {
    const auto answer = result.object<QVSuccessModel>();
    if (answer && answer->success) {
      ProgressOverlay::showSuccess(QStringLiteral("感谢您的支持"));
    } else {
      ProgressOverlay::showError(QStringLiteral("提交失败，请稍后再试"));
    }
  });
  api->setErrorHandler([](const QVAPIError& error) { ProgressOverlay::showError(error.description()); });
  // Sent through the screen's group, so a request still pending is dropped along with the screen.
  requests_.send(api);
}

bool QVTuneSearchVC::showsIncludeTuneView() const {
  // Before the model exists there is no keyword, so the form is not shown.
  const auto& keyword = tuneListViewModel_ ? tuneListViewModel_->keyword : std::nullopt;
  // The form shows only for a non-empty keyword with zero rows; an empty keyword shows an empty
  // table without it.
  return keyword && !keyword->isEmpty() && tuneListViewModel_->objects()->empty();
}

int QVTuneSearchVC::numberOfRowsInSection(TableView& /*tableView*/, int /*section*/) {
  return static_cast<int>(tuneListViewModel()->objects()->size());
}

platform::ui::ListCell* QVTuneSearchVC::cellForRowAtIndexPath(TableView& tableView,
                                                              const IndexPath& indexPath) {
  auto* cell = qobject_cast<QVTuneTableViewCell*>(tableView.dequeueReusableCell(kSearchTuneCellIdentifier));
  if (cell != nullptr)
    cell->setUpWithTune(tuneListViewModel()->tuneAt(static_cast<std::size_t>(indexPath.row())));
  return cell;
}

double QVTuneSearchVC::heightForRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {
  return QVTuneTableViewCell::heightForCell();
}

double QVTuneSearchVC::heightForHeaderInSection(TableView& tableView, int /*section*/) {
  if (!showsIncludeTuneView()) return 0;
  // The header takes the whole height below the inset, so the form fills the screen.
  return view()->height() - tableView.contentInset().top;
}

QWidget* QVTuneSearchVC::viewForHeaderInSection(TableView& /*tableView*/, int /*section*/) {
  return showsIncludeTuneView() ? includeTuneView() : nullptr;
}

void QVTuneSearchVC::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  // A row past the end yields a null tune, which pickTune ignores.
  pickTune(*this, creationFlow(), tuneListViewModel()->tuneAt(static_cast<std::size_t>(indexPath.row())));
  searchBar()->clearFocus();
}

void QVTuneSearchVC::registerCell() {
  tableView()->registerCellClass<QVTuneTableViewCell>(kSearchTuneCellIdentifier);
}
