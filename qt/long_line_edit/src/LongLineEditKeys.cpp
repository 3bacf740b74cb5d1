// The box's keys: which key does what, kept in one table that both the
// shortcut override and the key press read, so that a key the box answers is
// never taken by a window's shortcut and a key it leaves is never held back.

#include <QKeyEvent>
#include <QKeySequence>
#include <QString>

#include <optional>

#include "LineEditModel.h"
#include "LongLineEdit.h"

namespace quirkrank {

enum class LongLineEdit::KeyAction : unsigned char {
  kUndo,
  kRedo,
  kSelectAll,
  kCopy,
  kPaste,
  kCut,
  kDeleteToEnd,
  kDeleteLine,
  kMoveToStart,
  kMoveToEnd,
  kSelectToStart,
  kSelectToEnd,
  kMoveToNextCharacter,
  kSelectNextCharacter,
  kMoveToPreviousCharacter,
  kSelectPreviousCharacter,
  kMoveToNextWord,
  kMoveToPreviousWord,
  kSelectNextWord,
  kSelectPreviousWord,
  kDeleteNextCharacter,
  kDeleteToWordEnd,
  kDeleteToWordStart,
  kBackspace,
  kType,
};

namespace {

// Whether a key's text is something to type, by Qt's rules for its own line
// edit: not with Ctrl alone (Ctrl+Alt is AltGr on some keyboards), and only
// printable characters, private-use ones and format marks such as ZWJ.
bool IsTypedText(const QKeyEvent& event) {
  const QString text = event.text();
  if (text.isEmpty()) return false;
  const QChar c = text.front();
  if (c.category() == QChar::Other_Format) return true;
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) {
    return false;
  }
  return c.isPrint() || c.category() == QChar::Other_PrivateUse ||
         (c.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate());
}

}  // namespace

std::optional<LongLineEdit::KeyAction> LongLineEdit::ActionFor(const QKeyEvent& event) {
  struct KeyBinding {
    QKeySequence::StandardKey key;
    KeyAction action;
  };

  // The platform's standard keys that the box answers, in the order in which
  // they are tried: where a key press matches two (some platforms bind one key
  // to more than one), the first wins.
  static constexpr KeyBinding kKeyBindings[] = {
      {QKeySequence::Undo, KeyAction::kUndo},
      {QKeySequence::Redo, KeyAction::kRedo},
      {QKeySequence::SelectAll, KeyAction::kSelectAll},
      {QKeySequence::Copy, KeyAction::kCopy},
      {QKeySequence::Paste, KeyAction::kPaste},
      {QKeySequence::Cut, KeyAction::kCut},
      {QKeySequence::DeleteEndOfLine, KeyAction::kDeleteToEnd},
      {QKeySequence::DeleteCompleteLine, KeyAction::kDeleteLine},
      {QKeySequence::MoveToStartOfLine, KeyAction::kMoveToStart},
      {QKeySequence::MoveToStartOfBlock, KeyAction::kMoveToStart},
      {QKeySequence::MoveToEndOfLine, KeyAction::kMoveToEnd},
      {QKeySequence::MoveToEndOfBlock, KeyAction::kMoveToEnd},
      {QKeySequence::SelectStartOfLine, KeyAction::kSelectToStart},
      {QKeySequence::SelectStartOfBlock, KeyAction::kSelectToStart},
      {QKeySequence::SelectEndOfLine, KeyAction::kSelectToEnd},
      {QKeySequence::SelectEndOfBlock, KeyAction::kSelectToEnd},
      {QKeySequence::MoveToNextChar, KeyAction::kMoveToNextCharacter},
      {QKeySequence::SelectNextChar, KeyAction::kSelectNextCharacter},
      {QKeySequence::MoveToPreviousChar, KeyAction::kMoveToPreviousCharacter},
      {QKeySequence::SelectPreviousChar, KeyAction::kSelectPreviousCharacter},
      {QKeySequence::MoveToNextWord, KeyAction::kMoveToNextWord},
      {QKeySequence::MoveToPreviousWord, KeyAction::kMoveToPreviousWord},
      {QKeySequence::SelectNextWord, KeyAction::kSelectNextWord},
      {QKeySequence::SelectPreviousWord, KeyAction::kSelectPreviousWord},
      {QKeySequence::Delete, KeyAction::kDeleteNextCharacter},
      {QKeySequence::DeleteEndOfWord, KeyAction::kDeleteToWordEnd},
      {QKeySequence::DeleteStartOfWord, KeyAction::kDeleteToWordStart},
  };

  // Enter goes on to the window, where a default button would take it.
  if (event.key() == Qt::Key_Enter || event.key() == Qt::Key_Return) return std::nullopt;
  for (const KeyBinding& binding : kKeyBindings) {
    if (event.matches(binding.key)) return binding.action;
  }
  if (event.key() == Qt::Key_Backspace) {
    // Ctrl+Backspace deletes a word also where the platform binds no key to that.
    return event.modifiers() & Qt::ControlModifier ? KeyAction::kDeleteToWordStart
                                                   : KeyAction::kBackspace;
  }
  if (IsTypedText(event)) return KeyAction::kType;
  // Tab, Escape and the rest are the window's.
  return std::nullopt;
}

bool LongLineEdit::IsHandledShortcut(const QKeyEvent& event) {
  const std::optional<KeyAction> action = ActionFor(event);
  // Text typed with Alt (AltGr) is the box's, but a window's shortcut on
  // Ctrl+Alt or Alt and a letter is the window's.
  return action && (*action != KeyAction::kType ||
                    !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier |
                                           Qt::MetaModifier)));
}

void LongLineEdit::keyPressEvent(QKeyEvent* event) {
  Guarded([&] {
    const std::optional<KeyAction> action = ActionFor(*event);
    if (!action) {
      event->ignore();
      return;
    }
    event->accept();
    Perform(*action, event->text());
    // Whatever the key did, the caret shows at once.
    RestartBlinking();
  });
}

void LongLineEdit::Perform(KeyAction action, const QString& typed) {
  const QStringView text = model_.text();
  const qsizetype caret = model_.cursor();
  switch (action) {
    case KeyAction::kUndo:
      undo();
      break;
    case KeyAction::kRedo:
      redo();
      break;
    case KeyAction::kSelectAll:
      selectAll();
      CopyToSelection();
      break;
    case KeyAction::kCopy:
      copy();
      break;
    case KeyAction::kPaste:
      paste();
      break;
    case KeyAction::kCut:
      cut();
      break;
    case KeyAction::kDeleteToEnd:
      model_.setSelection(caret, text.size());
      cut();
      break;
    case KeyAction::kDeleteLine:
      model_.selectAll();
      cut();
      break;
    case KeyAction::kMoveToStart:
      MoveCursor(0, false);
      break;
    case KeyAction::kMoveToEnd:
      MoveCursor(text.size(), false);
      break;
    case KeyAction::kSelectToStart:
      MoveCursor(0, true);
      CopyToSelection();
      break;
    case KeyAction::kSelectToEnd:
      MoveCursor(text.size(), true);
      CopyToSelection();
      break;
    case KeyAction::kMoveToNextCharacter:
      MoveCursor(NextGraphemeBoundary(text, caret), false);
      break;
    case KeyAction::kSelectNextCharacter:
      MoveCursor(NextGraphemeBoundary(text, caret), true);
      CopyToSelection();
      break;
    case KeyAction::kMoveToPreviousCharacter:
      MoveCursor(PreviousGraphemeBoundary(text, caret), false);
      break;
    case KeyAction::kSelectPreviousCharacter:
      MoveCursor(PreviousGraphemeBoundary(text, caret), true);
      CopyToSelection();
      break;
    case KeyAction::kMoveToNextWord:
      MoveCursor(NextWordPosition(text, caret), false);
      break;
    case KeyAction::kMoveToPreviousWord:
      MoveCursor(PreviousWordPosition(text, caret), false);
      break;
    case KeyAction::kSelectNextWord:
      MoveCursor(NextWordPosition(text, caret), true);
      CopyToSelection();
      break;
    case KeyAction::kSelectPreviousWord:
      MoveCursor(PreviousWordPosition(text, caret), true);
      CopyToSelection();
      break;
    case KeyAction::kDeleteNextCharacter:
      model_.deleteForward();
      Changed(true);
      break;
    case KeyAction::kDeleteToWordEnd:
      model_.deleteWordForward();
      Changed(true);
      break;
    case KeyAction::kDeleteToWordStart:
      model_.deleteWordBackward();
      Changed(true);
      break;
    case KeyAction::kBackspace:
      model_.backspace();
      Changed(true);
      break;
    case KeyAction::kType:
      insert(typed);
      break;
  }
}

}  // namespace quirkrank
