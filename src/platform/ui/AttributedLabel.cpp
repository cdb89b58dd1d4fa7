#include "platform/ui/AttributedLabel.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace platform::ui {
namespace {

// Stands for a link before the keyboard and a screen reader: Tab reaches it,
// Enter and Space press it, and its name is the link's words. The pointer
// passes through it to the label, which draws the link and its highlight.
class LinkKey : public QAbstractButton {
 public:
  LinkKey(const QString& words, QWidget* label) : QAbstractButton(label) {
    setText(words);
    setAccessibleName(words);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {}
};

}  // namespace

AttributedLabel::AttributedLabel(QWidget* parent) : QWidget(parent) {}

void AttributedLabel::setText(const QString& text) {
  text_ = text;
  // Read out like a plain label's text.
  setAccessibleName(text);
  colourings_.clear();
  dropLinkKeys();
  links_.clear();
  pressedLink_.reset();
  update();
}

void AttributedLabel::setTextColor(const QColor& color) {
  textColor_ = color;
  update();
}

void AttributedLabel::setTextColor(const QColor& color, TextRange range) {
  colourings_.push_back({color, range});
  update();
}

void AttributedLabel::addLink(TextRange range, const QColor& color, std::function<void()> action,
                              const QColor& highlight) {
  colourings_.push_back({color, range});
  const std::size_t index = links_.size();
  auto* key = new LinkKey(text_.mid(range.location, range.length).trimmed(), this);
  connect(key, &QAbstractButton::clicked, this, [this, index] { runLink(index); });
  links_.push_back({range, std::move(action), highlight, key});
  placeLinkKeys();
  if (refocusedLink_ == index && hasFocus()) key->setFocus(Qt::OtherFocusReason);
  update();
}

void AttributedLabel::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  placeLinkKeys();
  update();
}

void AttributedLabel::dropLinkKeys() {
  refocusedLink_.reset();
  for (std::size_t index = 0; index < links_.size(); ++index) {
    QAbstractButton* key = links_[index].key;
    if (key == nullptr) continue;
    if (key->hasFocus()) {
      // The focus waits on the label for the link that comes in its place,
      // instead of jumping to some other control.
      refocusedLink_ = index;
      setFocus(Qt::OtherFocusReason);
    }
    // The key may be the one being pressed now, its action replacing the text.
    key->disconnect(this);
    key->hide();
    key->deleteLater();
  }
}

void AttributedLabel::placeLinkKeys() {
  for (Link& link : links_) {
    if (!link.key) continue;
    const QRect words = rectForRange(link.range).toAlignedRect().intersected(rect());
    link.key->setGeometry(words);
    // Words cut off by the label's edges are not there to be reached.
    link.key->setVisible(!words.isEmpty());
  }
}

QColor AttributedLabel::textColorAt(int index) const {
  QColor color = textColor_;
  for (const Colouring& colouring : colourings_) {
    if (colouring.range.contains(index)) color = colouring.color;
  }
  return color;
}

namespace {

// Lays `text` out in lines of `width`; a line break in the text starts a new
// line (the layout itself only breaks at line separators, which take the
// same one unit, so ranges still match).
void layOutLines(QTextLayout& layout, QString text, const QFont& font, Qt::Alignment alignment, double width,
                 const QList<QTextLayout::FormatRange>& formats) {
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  layout.setText(text);
  layout.setFont(font);
  QTextOption option(alignment & Qt::AlignHorizontal_Mask);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.setFormats(formats);

  layout.beginLayout();
  double y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
}

QSizeF usedSize(const QTextLayout& layout) {
  double used = 0;
  for (int i = 0; i < layout.lineCount(); ++i) used = std::max(used, layout.lineAt(i).naturalTextWidth());
  return QSizeF(used, layout.boundingRect().height());
}

}  // namespace

void AttributedLabel::layOut(QTextLayout& layout, double width) const {
  QList<QTextLayout::FormatRange> formats;
  for (const Colouring& colouring : colourings_) {
    QTextLayout::FormatRange format;
    format.start = colouring.range.location;
    format.length = colouring.range.length;
    format.format.setForeground(colouring.color);
    formats.append(format);
  }
  if (pressedLink_) {
    const Link& link = links_[*pressedLink_];
    QTextLayout::FormatRange format;
    format.start = link.range.location;
    format.length = link.range.length;
    format.format.setBackground(link.highlight);
    formats.append(format);
  }
  layOutLines(layout, text_, font(), alignment_, width, formats);
}

double AttributedLabel::verticalOffset(const QTextLayout& layout) const {
  return std::max(0.0, (height() - layout.boundingRect().height()) / 2);
}

QSizeF AttributedLabel::sizeThatFits(double width) const {
  QTextLayout layout;
  layOut(layout, width);
  return usedSize(layout);
}

QSizeF AttributedLabel::sizeThatFits(const QString& text, const QFont& font, double width) {
  QTextLayout layout;
  layOutLines(layout, text, font, Qt::AlignLeft, width, {});
  return usedSize(layout);
}

QRectF AttributedLabel::rectForRange(TextRange range) const {
  QTextLayout layout;
  layOut(layout, width());
  const double top = verticalOffset(layout);
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    const int lineEnd = line.textStart() + line.textLength();
    if (range.location >= lineEnd || range.end() <= line.textStart()) continue;
    const int from = std::max(range.location, line.textStart());
    const int to = std::min(range.end(), lineEnd);
    const double left = line.cursorToX(from);
    const double right = line.cursorToX(to);
    return QRectF(std::min(left, right), top + line.y(), std::abs(right - left), line.height());
  }
  return {};
}

std::optional<std::size_t> AttributedLabel::linkAt(const QPointF& point) const {
  QTextLayout layout;
  layOut(layout, width());
  const QPointF inText = point - QPointF(0, verticalOffset(layout));
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    if (inText.y() < line.y() || inText.y() >= line.y() + line.height()) continue;
    const double start = line.cursorToX(line.textStart());
    const double end = line.cursorToX(line.textStart() + line.textLength());
    if (inText.x() < std::min(start, end) || inText.x() > std::max(start, end)) return std::nullopt;
    // The character under the point, not the nearest gap between two.
    const int index = line.xToCursor(inText.x(), QTextLine::CursorOnCharacter);
    for (std::size_t link = 0; link < links_.size(); ++link) {
      if (links_[link].range.contains(index)) return link;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

void AttributedLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setPen(textColor_);
  QTextLayout layout;
  layOut(layout, width());
  painter.setClipRect(rect());
  layout.draw(&painter, QPointF(0, verticalOffset(layout)));
}

void AttributedLabel::mousePressEvent(QMouseEvent* event) {
  pressedLink_ = linkAt(event->position());
  if (!pressedLink_) {
    event->ignore();
    return;
  }
  update();
}

void AttributedLabel::mouseReleaseEvent(QMouseEvent* event) {
  const std::optional<std::size_t> pressed = pressedLink_;
  pressedLink_.reset();
  update();
  if (!pressed || linkAt(event->position()) != pressed) {
    event->ignore();
    return;
  }
  runLink(*pressed);
}

void AttributedLabel::runLink(std::size_t index) {
  if (index >= links_.size()) return;
  // The action may replace the text and with it the links.
  const std::function<void()> action = links_[index].action;
  if (action) action();
}

void AttributedLabel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    placeLinkKeys();
    update();
  }
}

void AttributedLabel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeLinkKeys();
}

}  // namespace platform::ui
