#include "LongTextCaret.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>

#include "LongLineEdit.h"

namespace quirkrank {

LongTextCaret::LongTextCaret(QObject* parent)
    : QObject(parent), platformFlashTime_(QGuiApplication::styleHints()->cursorFlashTime()) {
  connect(qApp, &QApplication::focusChanged, this,
          [this]([[maybe_unused]] QWidget* old, QWidget* now) { FollowFocus(now); });
  FollowFocus(QApplication::focusWidget());
}

void LongTextCaret::FollowFocus(QWidget* focused) {
  disconnect(textChanged_);
  box_ = qobject_cast<LongLineEdit*>(focused);
  // Typing, pasting and setText() all change the length the rule looks at.
  if (box_ != nullptr) {
    textChanged_ = connect(box_, &LongLineEdit::textChanged, this, &LongTextCaret::Update);
  }
  Update();
}

void LongTextCaret::Update() {
  const bool steady = box_ != nullptr && box_->text().size() > kSteadyCaretLength;
  const int flashTime = steady ? 0 : platformFlashTime_;
  // Every box restarts its caret on a change, so only real ones go out.
  if (QGuiApplication::styleHints()->cursorFlashTime() != flashTime) {
    QGuiApplication::styleHints()->setCursorFlashTime(flashTime);
  }
}

}  // namespace quirkrank
