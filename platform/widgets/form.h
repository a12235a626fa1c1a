#pragma once
// The base of every library window: the keyboard and focus behaviour a data-entry system
// expects of its toolkit, on top of QDialog.
//
// Key preview: the form sees each key press before the focused control does (and after the
// shortcuts of context menus, see contextmenu.h). previewKey() may consume the key. The
// default implementation calls the handler given to setKeyPreviewHandler(), then the key
// handler of the focused control (setKeyHandler(), for the control or a widget inside it:
// F3 in a code field), and then applies the Enter rule:
//   - off unless setEnterAsTab(true);
//   - focused DataGrid (with enterSelectsNextColumn()): the grid selects its next column,
//     wrapping to the first; the key is not consumed and the focus stays in the grid;
//   - focused multi-line edit (QPlainTextEdit / QTextEdit) while memoTakesEnter(): nothing,
//     the edit receives the Enter and starts a new line;
//   - otherwise the key is consumed and the focus moves to the next control in tab order,
//     exactly as Tab would move it.
// A key preview that raises has its exception handed to the application object and the
// key is consumed.
//
// Exit handlers: setExitHandler(control, fn) runs fn synchronously when the focus leaves the
// control (or a widget inside it) for another widget of the same window, and when the form's
// active control is cleared or changed with setActiveControl(). When fn raises, the focus
// stays in (or returns to) the control and the exception goes on: setActiveControl() throws
// it to its caller; a focus change by mouse or Tab hands it to the application object (a
// silent abort thus just keeps the focus in the field). Focus that leaves for another window
// runs nothing. Focus tracking uses the application's focus, so the window must be active.
//
// Showing: showModal() runs a nested event loop until setModalResult() or closing ends it
// and returns the modal result (closing the window gives Cancel). showNonModal() shows the
// window and returns at once; closing a non-modal window hides it (CloseAction::Hide, the
// default) or destroys it later (CloseAction::Free).
//
// QDialog's own Esc (reject) and Enter (default button) keys are switched off: windows give
// Esc and Enter their meaning through context-menu shortcuts and the Enter rule.

#include <QDialog>

#include <functional>
#include <memory>

#include "platform/widgets/widgets_export.h"

class QKeyEvent;

namespace vorne::ui {

enum class ModalResult : int { None = 0, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5,
                               Yes = 6, No = 7, Close = 8 };

class VORNE_WIDGETS_EXPORT Form : public QDialog {
    Q_OBJECT
public:
    enum class CloseAction { Hide, Free };

    explicit Form(QWidget *parent = nullptr);
    ~Form() override;

    // Throws vorne::Exception when the window is already visible.
    ModalResult showModal();
    void showNonModal();
    bool isShowingModal() const;
    // Ends a running showModal() with this result; None does nothing.
    void setModalResult(ModalResult result);
    ModalResult modalResult() const;

    void setCloseAction(CloseAction action);
    CloseAction closeAction() const;

    // Key preview and the Enter rule.
    void setKeyPreviewHandler(std::function<bool(QKeyEvent *)> handler);
    void setEnterAsTab(bool on);
    bool enterAsTab() const;
    void setMemoTakesEnter(bool on);
    bool memoTakesEnter() const;

    // A control's own key handler (its key-down event); true consumes the key. An empty
    // function removes it.
    void setKeyHandler(QWidget *control, std::function<bool(QKeyEvent *)> handler);

    // Exit handlers; an empty function removes the control's handler.
    void setExitHandler(QWidget *control, std::function<void()> handler);
    bool hasExitHandler(QWidget *control) const;

    // The focused control of this window (its focus child), or nullptr.
    QWidget *activeControl() const;
    // Runs the exit handler of the active control (its exception propagates, the focus
    // stays), then moves the focus to control, or clears it for nullptr.
    void setActiveControl(QWidget *control);
    // Moves the focus to the next (or previous) control in tab order, like Tab / Shift+Tab.
    void selectNext(bool forward = true);

    // Called by the key router for every key press meant for this window; runs
    // previewKey() guarded. Returns true when the key was consumed.
    bool dispatchKeyPreview(QKeyEvent *event);

protected:
    // Return true to consume the key. Overrides may call the base to keep the Enter rule.
    virtual bool previewKey(QKeyEvent *event);
    // Runs, guarded, each time the window is shown (after it became visible).
    virtual void formShow() {}

    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

public:
    void done(int result) override;
    void reject() override;

private:
    void onFocusChanged(QWidget *old, QWidget *now);
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vorne::ui
