/*
 * Gives a dialog its keyboard and focus rules, driven by per-control handlers kept in two lists. A
 * key press enters through dispatchKeyPreview(), which runs previewKey() guarded: the form's
 * handler first, then the nearest control's, then the Enter rule. Exit handlers have two triggers:
 * setActiveControl() runs one before it moves the focus, while onFocusChanged() hears of a move
 * already made and can only undo it. Both raise the quiet counter, so that one move does not run a
 * handler twice. Closing a visible window, reject() and a result set while modal all end in
 * done().
 */
#include "form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <vector>

#include "application.h"
#include "datagrid.h"
#include "guarded.h"
#include "keyrouter_p.h"
#include "platform/core/exception.h"

namespace vorne::ui {

namespace {

// The QPointer turns null when the control is destroyed, so a stale entry matches no widget until
// the next setExitHandler() drops it.
struct ExitEntry {
    QPointer<QWidget> control;
    std::function<void()> handler;
};

// Counts a scope during which the form's own focus moves run no exit handler.
struct Counter {
    // A count, unlike a flag, lets scopes nest: an exit handler that calls setActiveControl()
    // takes quiet from 1 to 2 and back to 1, so tracking stays off until the outer scope ends. The
    // destructor also lowers it when the handler throws.
    explicit Counter(int &c) : m_c(c) { ++m_c; }
    ~Counter() { --m_c; }
    int &m_c;
};

} // namespace

struct KeyEntry {
    QPointer<QWidget> control;
    std::function<bool(QKeyEvent *)> handler;
};

struct Form::Private {
    std::function<bool(QKeyEvent *)> keyHandler;
    std::vector<KeyEntry> controlKeys;
    bool enterAsTab = false;
    bool memoTakesEnter = false;
    std::vector<ExitEntry> exits;
    int quiet = 0;            // own focus moves and running exit handlers
    bool showingModal = false;
    ModalResult modalResult = ModalResult::None;
    CloseAction closeAction = CloseAction::Hide;

    // The control with an exit handler that is w or holds w, nearest first.
    QWidget *controlOf(QWidget *w, QWidget *window) const
    {
        // With handlers on both a panel and a field inside it, focus in the field's inner edit
        // yields the field, and the panel's handler is not considered. The window itself is still
        // tested before the walk stops.
        for (QWidget *p = w; p; p = p->parentWidget()) {
            for (const ExitEntry &e : exits)
                if (e.control == p && e.handler)
                    return p;
            if (p == window)
                break;
        }
        return nullptr;
    }

    // Returns a copy, so a handler that replaces or removes its own entry while running does not
    // destroy the function being executed.
    std::function<void()> handlerOf(QWidget *control) const
    {
        for (const ExitEntry &e : exits)
            if (e.control == control)
                return e.handler;
        return {};
    }

    // Back into the field: the widget that had the focus when it is still inside it.
    void restoreFocus(QWidget *control, QWidget *previous)
    {
        // Taking the focus back leaves the widget that has just received it; without the counter
        // that would run that widget's exit handler.
        Counter c(quiet);
        QWidget *target = control;
        if (previous && (previous == control || control->isAncestorOf(previous)))
            target = previous;
        target->setFocus(Qt::OtherFocusReason);
    }
};

Form::Form(QWidget *parent) : QDialog(parent), d(std::make_unique<Private>())
{
    detail::KeyRouter::acquire();
    connect(qApp, &QApplication::focusChanged, this, &Form::onFocusChanged);
}

Form::~Form()
{
    // Children lose their focus while the widget part is torn down; nothing may run then.
    disconnect(qApp, nullptr, this, nullptr);
    d->exits.clear();
    detail::KeyRouter::release();
}

ModalResult Form::showModal()
{
    if (isVisible())
        throw Exception(QStringLiteral("Cannot make a visible window modal"));
    d->modalResult = ModalResult::None;
    d->showingModal = true;
    // Code run by the nested event loop may destroy the form. After exec() d is touched only while
    // self is set, and the return value comes from the local result.
    QPointer<Form> self(this);
    const int result = exec();
    if (self)
        d->showingModal = false;
    return ModalResult(result);
}

void Form::showNonModal()
{
    show();
    raise();
    activateWindow();
}

bool Form::isShowingModal() const { return d->showingModal; }

void Form::setModalResult(ModalResult result)
{
    d->modalResult = result;
    // Outside showModal() the value is only stored and the window stays open.
    if (result != ModalResult::None && d->showingModal)
        done(int(result));
}

ModalResult Form::modalResult() const { return d->modalResult; }

void Form::setCloseAction(CloseAction action) { d->closeAction = action; }

Form::CloseAction Form::closeAction() const { return d->closeAction; }

void Form::setKeyPreviewHandler(std::function<bool(QKeyEvent *)> handler)
{
    d->keyHandler = std::move(handler);
}

void Form::setEnterAsTab(bool on) { d->enterAsTab = on; }
bool Form::enterAsTab() const { return d->enterAsTab; }
void Form::setMemoTakesEnter(bool on) { d->memoTakesEnter = on; }
bool Form::memoTakesEnter() const { return d->memoTakesEnter; }

void Form::setExitHandler(QWidget *control, std::function<void()> handler)
{
    if (!control)
        return;
    // Removing first keeps at most one entry per control and clears out those of destroyed
    // controls.
    std::erase_if(d->exits, [control](const ExitEntry &e) { return !e.control || e.control == control; });
    if (handler)
        d->exits.push_back({control, std::move(handler)});
}

void Form::setKeyHandler(QWidget *control, std::function<bool(QKeyEvent *)> handler)
{
    if (!control)
        return;
    std::erase_if(d->controlKeys, [control](const KeyEntry &e) { return !e.control || e.control == control; });
    if (handler)
        d->controlKeys.push_back({control, std::move(handler)});
}

bool Form::hasExitHandler(QWidget *control) const { return bool(d->handlerOf(control)); }

QWidget *Form::activeControl() const { return focusWidget(); }

void Form::setActiveControl(QWidget *control)
{
    QWidget *current = focusWidget();
    if (current && current != control) {
        QWidget *owner = d->controlOf(current, this);
        // Moving from a field's inner edit to its button is no exit. Clearing the focus is one,
        // since a null control never counts as inside.
        const bool staysInside = control && owner && (control == owner || owner->isAncestorOf(control));
        if (owner && !staysInside) {
            const auto handler = d->handlerOf(owner);
            try {
                Counter c(d->quiet);
                handler();
            } catch (...) {
                // The focus has not moved to the new control yet, but the handler may have moved
                // it elsewhere before it threw.
                d->restoreFocus(owner, current);
                throw;
            }
        }
    }
    // The exit handler has already run above; onFocusChanged() must ignore the move made here.
    Counter c(d->quiet);
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
    } else if (QWidget *focused = focusWidget()) {
        focused->clearFocus();
    }
}

void Form::selectNext(bool forward) { focusNextPrevChild(forward); }

void Form::onFocusChanged(QWidget *old, QWidget *now)
{
    // The signal is application-wide, so each form hears every move. A null side means the focus
    // came from or went to no widget of this application, which is not an exit.
    if (d->quiet || !old || !now)
        return;
    if (old->window() != this || now->window() != this)
        return;
    QWidget *owner = d->controlOf(old, this);
    if (!owner || owner == now || owner->isAncestorOf(now))
        return;
    const auto handler = d->handlerOf(owner);
    // The handler may destroy either widget, so both are checked again through these guards before
    // the focus is put back.
    QPointer<QWidget> guardOwner(owner);
    QPointer<QWidget> guardOld(old);
    try {
        Counter c(d->quiet);
        handler();
    } catch (const std::exception &e) {
        // The focus returns before the exception is reported.
        if (guardOwner)
            d->restoreFocus(guardOwner, guardOld);
        handleException(e);
    } catch (...) {
        if (guardOwner)
            d->restoreFocus(guardOwner, guardOld);
        handleException(Exception(QStringLiteral("Erro desconhecido.")));
    }
}

bool Form::dispatchKeyPreview(QKeyEvent *event)
{
    bool consumed = false;
    // When previewKey() raises, consumed is still false, hence the separate return that swallows
    // the key.
    if (!runGuarded([&] { consumed = previewKey(event); }))
        return true;
    return consumed;
}

bool Form::previewKey(QKeyEvent *event)
{
    if (d->keyHandler && d->keyHandler(event))
        return true;
    for (QWidget *w = focusWidget(); w && w != this; w = w->parentWidget()) {
        for (const KeyEntry &e : d->controlKeys) {
            if (e.control == w) {
                const auto handler = e.handler; // may replace itself
                if (handler(event))
                    return true;
                // Only the nearest control with a handler is asked. If it declines, the null w
                // ends the outer loop too, so handlers of its parents are skipped and the Enter
                // rule comes next.
                w = nullptr;
                break;
            }
        }
        if (!w)
            break;
    }
    if (!d->enterAsTab)
        return false;
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    // Shift is not in the mask, so Shift+Enter also moves forward.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;

    QWidget *focused = focusWidget();
    if (auto *grid = qobject_cast<DataGrid *>(focused); grid && grid->enterSelectsNextColumn()) {
        grid->selectNextColumn();
        return false;
    }
    if (d->memoTakesEnter
        && (qobject_cast<QPlainTextEdit *>(focused) || qobject_cast<QTextEdit *>(focused)))
        return false;
    selectNext(true);
    return true;
}

void Form::keyPressEvent(QKeyEvent *event)
{
    // Not QDialog's: Esc and Enter mean what the window's menus and the Enter rule say.
    QWidget::keyPressEvent(event);
}

void Form::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimized window is restored,
    // and do not count as a new showing.
    if (!event->spontaneous())
        runGuarded([this] { formShow(); });
}

void Form::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
}

void Form::done(int result)
{
    d->modalResult = ModalResult(result);
    // A modal form is left to the caller of showModal(), so Free applies only to non-modal ones.
    // Deletion is deferred because done() may be running inside one of the form's own event
    // handlers.
    const bool wasModal = d->showingModal;
    QDialog::done(result);
    if (!wasModal && d->closeAction == CloseAction::Free)
        deleteLater();
}

void Form::reject() { done(int(ModalResult::Cancel)); }

} // namespace vorne::ui
