#pragma once

#include "platform/ui/ScreenController.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class QListWidget;

namespace platform::ui {

// A sheet rising from the bottom with a title, a list of rows to choose one
// from, and "取消" and "完成"; present it from a screen with presentScreen().
// Done reports the chosen row, cancel reports nothing; either closes it.
class StringPickerSheet : public ScreenController {
  Q_OBJECT
 public:
  using DoneBlock = std::function<void(int selectedIndex, const QString& selectedValue)>;
  using CancelBlock = std::function<void()>;

  StringPickerSheet(QString title, QStringList rows, int initialSelection, DoneBlock done,
                    CancelBlock cancel = {}, QObject* parent = nullptr);

  const QString& title() const { return title_; }
  const QStringList& rows() const { return rows_; }
  int selectedIndex() const { return selected_; }

  // What the user's taps do.
  void selectRow(int index);
  void pressDone();
  void pressCancel();
  bool performEscape() override {
    pressCancel();
    return true;
  }

 protected:
  QWidget* createView() override;

 private:
  void close(std::function<void()> report);

  QString title_;
  QStringList rows_;
  int selected_;
  DoneBlock done_;
  CancelBlock cancel_;
  QPointer<QListWidget> list_;
  bool closed_ = false;
};

}  // namespace platform::ui
