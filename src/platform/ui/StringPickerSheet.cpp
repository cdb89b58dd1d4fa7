/*
 * Shows a sheet at the bottom of the screen listing strings, one of which is chosen. The
 * constructor keeps the initial choice in range, or sets it to -1 when there are no rows.
 * createView builds a dimmed backdrop holding a white panel with a toolbar and a list. It ties the
 * list's row changes and the two buttons to selectRow, pressDone and pressCancel. Both presses go
 * through close, which lets only the first one dismiss the screen and passes the report to run
 * with the dismissal.
 */
#include "platform/ui/StringPickerSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace platform::ui {

namespace {

constexpr int kToolbarHeight = 44;
constexpr int kListHeight = 216;

class DimmedBackdrop : public QWidget {
 protected:
  // Alpha 102 of 255 gives about 40 percent black over the screen below.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 102)); }
};

QPushButton* toolbarButton(const QString& title, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  button->setFlat(true);
  button->setStyleSheet("QPushButton { color: #007aff; font-size: 16px; border: none; padding: 0 16px; }");
  return button;
}

}  // namespace

// The initial choice is clamped into range: with 5 rows, 9 becomes 4 and -3 becomes 0.
StringPickerSheet::StringPickerSheet(QString title, QStringList rows, int initialSelection, DoneBlock done,
                                     CancelBlock cancel, QObject* parent)
    : ScreenController(parent),
      title_(std::move(title)),
      rows_(std::move(rows)),
      selected_(rows_.isEmpty() ? -1 : std::clamp(initialSelection, 0, static_cast<int>(rows_.size()) - 1)),
      done_(std::move(done)),
      cancel_(std::move(cancel)) {
  setPresentationStyle(PresentationStyle::OverFullScreen);
}

void StringPickerSheet::selectRow(int index) {
  // Ignores out-of-range indexes, including the -1 that QListWidget emits when it has no current
  // row.
  if (index < 0 || index >= rows_.size()) return;
  selected_ = index;
  // Moves the list only when it shows a different row, so a change that came from the list is not
  // sent back to it. list_ is null before createView runs and after the list is destroyed.
  if (list_ && list_->currentRow() != index) list_->setCurrentRow(index);
}

void StringPickerSheet::pressDone() {
  const int index = selected_;
  // The index and value are captured at the press, so the report carries that choice. With no rows
  // the index is -1 and done is not called.
  close([done = done_, index, value = index >= 0 ? rows_.at(index) : QString()] {
    if (done && index >= 0) done(index, value);
  });
}

void StringPickerSheet::pressCancel() {
  close([cancel = cancel_] {
    if (cancel) cancel();
  });
}

void StringPickerSheet::close(std::function<void()> report) {
  // closed_ turns later presses into no-ops, so done or cancel is reported at most once.
  if (closed_) return;
  closed_ = true;
  dismissScreen(true, std::move(report));
}

QWidget* StringPickerSheet::createView() {
  auto* backdrop = new DimmedBackdrop;
  backdrop->setObjectName("stringPicker");
  auto* column = new QVBoxLayout(backdrop);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The stretch above the panel pushes it to the bottom of the backdrop.
  column->addStretch();

  auto* panel = new QWidget(backdrop);
  // A plain QWidget paints its stylesheet background only with this attribute.
  panel->setAttribute(Qt::WA_StyledBackground);
  panel->setStyleSheet("background: white;");
  auto* panelColumn = new QVBoxLayout(panel);
  panelColumn->setContentsMargins(0, 0, 0, 0);
  panelColumn->setSpacing(0);

  auto* toolbar = new QHBoxLayout;
  toolbar->setContentsMargins(0, 0, 0, 0);
  QPushButton* cancel = toolbarButton(QStringLiteral("取消"), panel);
  QPushButton* done = toolbarButton(QStringLiteral("完成"), panel);
  auto* title = new QLabel(title_, panel);
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet("color: #333333; font-size: 16px;");
  cancel->setFixedHeight(kToolbarHeight);
  done->setFixedHeight(kToolbarHeight);
  toolbar->addWidget(cancel);
  // Stretch factor 1 gives the title all the space between the two buttons.
  toolbar->addWidget(title, 1);
  toolbar->addWidget(done);
  panelColumn->addLayout(toolbar);

  list_ = new QListWidget(panel);
  list_->addItems(rows_);
  list_->setFixedHeight(kListHeight);
  list_->setStyleSheet(
      "QListWidget { border: none; border-top: 1px solid #dbdbdf; font-size: 18px; color: #333333; }"
      " QListWidget::item { height: 36px; } QListWidget::item:selected { background: #e5f9fe; color: black; "
      "}");
  // No row is marked when the list is empty and selected_ is -1.
  if (selected_ >= 0) {
    list_->setCurrentRow(selected_);
    list_->scrollToItem(list_->currentItem(), QAbstractItemView::PositionAtCenter);
  }
  // Connected after the initial setCurrentRow, so setting up the list does not call selectRow.
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { selectRow(row); });
  panelColumn->addWidget(list_);
  column->addWidget(panel);

  connect(cancel, &QPushButton::clicked, this, &StringPickerSheet::pressCancel);
  connect(done, &QPushButton::clicked, this, &StringPickerSheet::pressDone);
  return backdrop;
}

}  // namespace platform::ui
