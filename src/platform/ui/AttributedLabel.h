#pragma once

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QTextLayout;

namespace platform::ui {

// A part of a text: `length` UTF-16 code units from `location`.
struct TextRange {
  int location = 0;
  int length = 0;
  int end() const { return location + length; }
  bool contains(int index) const { return location <= index && index < end(); }
};

// A label whose text has colours over ranges of it, and links: ranges that
// run an action when tapped (pressed and released on the same link), or when
// Enter or Space is pressed on them: Tab reaches each link, which a screen
// reader sees as a button named by its words. The text wraps at the label's
// width, breaks at line breaks, and sits in its vertical middle.
class AttributedLabel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString text READ text)
 public:
  explicit AttributedLabel(QWidget* parent = nullptr);

  // Replaces the text; colours of ranges and links are dropped.
  void setText(const QString& text);
  QString text() const { return text_; }

  // The colour of the whole text, under any range colour.
  void setTextColor(const QColor& color);
  // Colours a range; a later colour over the same characters wins.
  void setTextColor(const QColor& color, TextRange range);
  // `highlight` is the background drawn under the link while it is pressed.
  void addLink(TextRange range, const QColor& color, std::function<void()> action,
               const QColor& highlight = Qt::transparent);

  void setAlignment(Qt::Alignment alignment);
  Qt::Alignment alignment() const { return alignment_; }

  // The colour the character at `index` is drawn in.
  QColor textColorAt(int index) const;
  // Size of the text laid out for `width` (no limit on the height).
  QSizeF sizeThatFits(double width) const;
  // The same for a label of `font` showing `text`, before any label exists.
  static QSizeF sizeThatFits(const QString& text, const QFont& font, double width);
  // Where the first line part of `range` is drawn, in the label's coordinates.
  QRectF rectForRange(TextRange range) const;
  // The link under `point`, by its index in the order added.
  std::optional<std::size_t> linkAt(const QPointF& point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Colouring {
    QColor color;
    TextRange range;
  };
  struct Link {
    TextRange range;
    std::function<void()> action;
    QColor highlight;
    // What the keyboard focuses for the link, over its words.
    QPointer<QAbstractButton> key;
  };

  void layOut(QTextLayout& layout, double width) const;
  void runLink(std::size_t index);
  void dropLinkKeys();
  void placeLinkKeys();
  double verticalOffset(const QTextLayout& layout) const;

  QString text_;
  QColor textColor_ = Qt::black;
  std::vector<Colouring> colourings_;
  std::vector<Link> links_;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  std::optional<std::size_t> pressedLink_;
  // The link whose key had the focus when the text was replaced.
  std::optional<std::size_t> refocusedLink_;
};

}  // namespace platform::ui
