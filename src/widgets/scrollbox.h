// A scroll box whose children are placed by their alignment, as the display's controls expect.
#pragma once

#include <QScrollArea>
#include <QWidget>

namespace sarvento {

enum class TAlign { alNone, alClient };

// A scroll box. Its children (made with Content() as parent) are placed by their alignment: alClient
// fills the visible area; alNone keeps its own place and size (a TLabel or TImage that sizes itself
// takes its size hint), and the box scrolls when such a child is larger than the visible area. Only
// shown alNone children set the scroll range; an alClient child stays over the visible area while
// the content scrolls beneath it. Later children lie above earlier ones. Both scroll bars track.
class TScrollBox : public QScrollArea {
  Q_OBJECT

 public:
  explicit TScrollBox(QWidget* parent = nullptr);

  // The parent for the box's children.
  QWidget* Content() const;
  void SetAlign(QWidget* child, TAlign align);
  TAlign Align(const QWidget* child) const;
  // Places the children again (after a child's size, alignment or visibility changed). Runs on its
  // own when the visible area is resized and when a child is shown, hidden, moved, resized or its
  // size hint changes.
  void Relayout();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void LayoutOnce();
  void PlaceClientChildren();

  QWidget* content_;
  bool inRelayout_ = false;
  bool relayoutAgain_ = false;
};

}  // namespace sarvento
