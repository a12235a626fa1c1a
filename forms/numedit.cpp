#include "forms/numedit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include "platform/core/format.h"
#include "platform/core/value.h"

namespace {

// QLineEdit keeps this many pixels between its contents rectangle and the text.
constexpr int TextMargin = 2;

constexpr ushort CharCopy = 3;
constexpr ushort CharBackspace = 8;
constexpr ushort CharEnter = 13;
constexpr ushort CharEscape = 27;
constexpr ushort CharPaste = 22;
constexpr ushort CharCut = 24;
constexpr ushort CharDelete = 127;

// The character a key produces, as the character filter sees it: control characters for
// the clipboard keys, backspace, Enter and Esc, the typed text otherwise. -1 when the key
// produces no character (navigation, function keys, Alt combinations): the edit handles it.
int CharCodeOf(const QKeyEvent *Event)
{
    if (Event->matches(QKeySequence::Copy))
        return CharCopy;
    if (Event->matches(QKeySequence::Paste))
        return CharPaste;
    if (Event->matches(QKeySequence::Cut))
        return CharCut;

    const Qt::KeyboardModifiers Mods =
        Event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const int Key = Event->key();
    if (Mods & (Qt::AltModifier | Qt::MetaModifier))
        return -1;
    if (Mods & Qt::ControlModifier) {
        if (Key >= Qt::Key_A && Key <= Qt::Key_Z)
            return Key - Qt::Key_A + 1;
        if (Key == Qt::Key_Backspace)
            return CharDelete;
        return -1;
    }
    switch (Key) {
    case Qt::Key_Backspace:
        return CharBackspace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return CharEnter;
    case Qt::Key_Escape:
        return CharEscape;
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return -1;
    default:
        break;
    }
    const QString Text = Event->text();
    if (Text.isEmpty())
        return -1;
    return Text.at(0).unicode();
}

bool IsAsciiDigit(QChar C) { return C >= QLatin1Char('0') && C <= QLatin1Char('9'); }

} // namespace

TNumEdit::TNumEdit(QWidget *Owner) : QLineEdit(Owner)
{
    QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Dropped text would bypass the key filter.
    setAcceptDrops(false);
    setText(FormatValue(0));
}

TNumEdit::~TNumEdit() = default;

void TNumEdit::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    Qt::Alignment Horizontal = Qt::AlignRight;
    if (Value == taLeftJustify)
        Horizontal = Qt::AlignLeft;
    else if (Value == taCenter)
        Horizontal = Qt::AlignHCenter;
    QLineEdit::setAlignment(Horizontal | Qt::AlignVCenter);
    SelectAllWhenFocused();
}

void TNumEdit::SetDecimals(quint8 Value)
{
    const double Current = this->Value();
    FDecimals = Value;
    setText(FormatValue(Current));
    SelectAllWhenFocused();
    update();
}

void TNumEdit::SetShowSeparator(bool Value)
{
    if (Value == FShowSeparator)
        return;
    FShowSeparator = Value;
    update();
}

// The text as a person's number: digits and the first decimal separator, everything else
// (thousands separators, stray signs, letters from a paste) skipped; a leading minus makes it
// negative unless nothing but zero was read.
double TNumEdit::Value() const
{
    return vorne::typedNumber(text());
}

void TNumEdit::SetValue(double Value)
{
    setText(FormatValue(Value));
    SelectAllWhenFocused();
    update();
}

QString TNumEdit::DisplayText() const
{
    QString Mask = FShowSeparator ? QStringLiteral("#,0") : QStringLiteral("0");
    if (FDecimals > 0)
        Mask += QLatin1Char('.') + QString(FDecimals, QLatin1Char('0'));
    return vorne::formatFloat(Mask, Value());
}

bool TNumEdit::RangeOk() const
{
    if (FMinValue == 0 && FMaxValue == 0)
        return true;
    const double Current = Value();
    return FMinValue <= Current && Current <= FMaxValue;
}

QString TNumEdit::FormatValue(double Value) const
{
    // The edited text: the decimals always shown, no grouping.
    QString Mask = QStringLiteral("0");
    if (FDecimals > 0)
        Mask += QLatin1Char('.') + QString(FDecimals, QLatin1Char('0'));
    return vorne::formatFloat(Mask, Value);
}

int TNumEdit::SelStart() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

int TNumEdit::SelLength() const
{
    return hasSelectedText() ? selectionLength() : 0;
}

bool TNumEdit::AllSelected() const
{
    return text().isEmpty() || SelLength() == text().length();
}

void TNumEdit::SelectAllWhenFocused()
{
    if (hasFocus())
        selectAll();
}

void TNumEdit::Beep()
{
    QApplication::beep();
}

void TNumEdit::Refuse()
{
    if (FPasting)
        FPasteRefused = true;
    else
        Beep();
}

// A paste is typed through the same filter, character by character; when the filter refuses
// any of them (a letter, a second sign, more digits than the box holds) the text stays as it
// was and there is one beep. Blanks around the text (a copied cell's line break) are dropped.
void TNumEdit::PasteText(const QString &Text)
{
    if (isReadOnly())
        return;
    const QString OldText = text();
    const int OldStart = SelStart(), OldLength = SelLength(), OldCursor = cursorPosition();
    FPasting = true;
    FPasteRefused = false;
    for (const QChar C : Text.trimmed()) {
        QChar Key = C;
        // Control characters would be clipboard commands to the filter.
        if (Key.unicode() < 32 || !FilterChar(Key)) {
            if (Key.unicode() < 32)
                FPasteRefused = true;
            if (FPasteRefused)
                break;
            continue; // a sign toggled or the caret moved past the separator
        }
        InsertChar(Key);
        if (FPasteRefused)
            break;
    }
    FPasting = false;
    if (FPasteRefused) {
        setText(OldText);
        if (OldLength > 0)
            setSelection(OldStart, OldLength);
        else
            setCursorPosition(OldCursor);
        Beep();
    }
}

void TNumEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu's Paste goes through the filter as Ctrl+V does.
    QMenu *Menu = createStandardContextMenu();
    Menu->setAttribute(Qt::WA_DeleteOnClose);
    // Qt names the action in newer versions; before, only its text shows the shortcut.
    const QString PasteKeys = QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction *Action : Menu->actions()) {
        if (Action->objectName() != QLatin1String("edit-paste") && !Action->text().endsWith(PasteKeys))
            continue;
        Action->setObjectName(QStringLiteral("edit-paste"));
        QObject::disconnect(Action, &QAction::triggered, nullptr, nullptr);
        connect(Action, &QAction::triggered, this, [this] { PasteText(QApplication::clipboard()->text()); });
    }
    Menu->popup(event->globalPos());
}

void TNumEdit::keyPressEvent(QKeyEvent *event)
{
    int Key = event->key();
    emit KeyDown(this, Key, event->modifiers());
    if (Key == 0) {
        event->accept();
        return;
    }

    const int Code = CharCodeOf(event);
    if (Code < 0) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();

    QChar Char(static_cast<char16_t>(Code));
    emit KeyPress(this, Char);
    if (Char.isNull())
        return;
    if (!FilterChar(Char))
        return;

    switch (Char.unicode()) {
    case CharPaste:
        if (Char.unicode() == Code)
            PasteText(QApplication::clipboard()->text());
        return;
    case CharCopy:
    case CharCut:
    case CharBackspace:
        // The edit's own clipboard and delete handling.
        if (Char.unicode() == Code)
            QLineEdit::keyPressEvent(event);
        return;
    default:
        InsertChar(Char);
    }
}

bool TNumEdit::FilterChar(QChar &Key)
{
    const QChar Separator = vorne::formatSettings().decimalSeparator;
    const QChar Comma = QLatin1Char(',');
    const QChar Stop = QLatin1Char('.');
    const QChar Minus = QLatin1Char('-');

    if (Key == Comma || Key == Stop)
        Key = Separator;

    const ushort Code = Key.unicode();
    const bool Allowed = Code == CharCopy || Code == CharBackspace || Code == CharPaste ||
                         Code == CharCut || Key == Comma || Key == Minus || Key == Stop ||
                         IsAsciiDigit(Key);
    if (!Allowed) {
        Refuse();
        return false;
    }

    // Nothing goes in front of the minus sign, also while it stands alone (a value of 0).
    if ((Value() < 0 || text().startsWith(Minus)) && SelStart() == 0 && SelLength() == 0 && Key != Minus) {
        Refuse();
        return false;
    }

    if (Key == Separator && FDecimals == 0) {
        Refuse();
        return false;
    }

    if (Key == Minus) {
        if (AllSelected())
            return true; // replaces the whole text
        const double Current = Value();
        const int Caret = SelStart();
        const QString Text = text();
        if (Current > 0) {
            setText(Minus + Text);
            setCursorPosition(Caret + 1);
        } else if (Current < 0) {
            setText(Text.mid(1));
            setCursorPosition(qMax(0, Caret - 1));
        }
        return false;
    }

    if (Key == Separator) {
        const int Existing = text().indexOf(Separator);
        if (Existing >= 0 && !AllSelected()) {
            setCursorPosition(Existing + 1);
            return false;
        }
        const int Caret = SelStart();
        if (!AllSelected() && text().length() - Caret > FDecimals) {
            setText(text().left(Caret + FDecimals));
            setCursorPosition(Caret);
        }
        return true;
    }

    // With the decimals full, a digit typed among them pushes the last one out; at the
    // end there is no room. Backspace, copy and cut insert nothing and are left alone.
    if (IsAsciiDigit(Key) || Code == CharPaste) {
        const QString Text = text();
        const int At = Text.indexOf(Separator);
        const int Caret = SelStart();
        if (At >= 0 && Caret > At && Text.length() - At - 1 >= FDecimals && SelLength() == 0) {
            if (Caret < Text.length()) {
                setText(Text.left(Text.length() - 1));
                setCursorPosition(Caret);
            } else {
                Refuse();
                return false;
            }
        }
    }
    return true;
}

void TNumEdit::InsertChar(QChar Key)
{
    QString NewText = text();
    NewText.replace(SelStart(), SelLength(), Key);
    // The box does not scroll: typing stops when it is full.
    if (!Fits(NewText)) {
        Refuse();
        return;
    }
    insert(QString(Key));
}

bool TNumEdit::Fits(const QString &NewText) const
{
    if (!isVisible())
        return true;
    QStyleOptionFrame Option;
    initStyleOption(&Option);
    const QRect Area = style()
                           ->subElementRect(QStyle::SE_LineEditContents, &Option, this)
                           .marginsRemoved(textMargins());
    return fontMetrics().horizontalAdvance(NewText) <= Area.width() - 2 * TextMargin;
}

void TNumEdit::focusInEvent(QFocusEvent *event)
{
    const bool Entering = !FActive;
    if (Entering) {
        FActive = true;
        setText(FormatValue(Value()));
    }
    QLineEdit::focusInEvent(event);
    FSelectOnClick = event->reason() == Qt::MouseFocusReason;
    if (Entering) {
        emit Enter(this);
        selectAll();
    }
    update();
}

void TNumEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    FSelectOnClick = false;
    // Another window or a popup taking the focus is not leaving the control.
    if (!FActive || event->reason() == Qt::ActiveWindowFocusReason ||
        event->reason() == Qt::PopupFocusReason) {
        update();
        return;
    }
    if (!RangeOk()) {
        if (isSignalConnected(QMetaMethod::fromSignal(&TNumEdit::OutOfRange)))
            emit OutOfRange(this);
        else
            Beep();
        selectAll();
        setFocus(Qt::OtherFocusReason);
        return;
    }
    FActive = false;
    update();
    emit Exit(this);
}

void TNumEdit::hideEvent(QHideEvent *event)
{
    // A window shown again enters its active control afresh (minimising is not hiding).
    if (!event->spontaneous())
        FActive = false;
    QLineEdit::hideEvent(event);
}

void TNumEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (FSelectOnClick && event->button() == Qt::LeftButton)
        selectAll();
    FSelectOnClick = false;
}

void TNumEdit::paintEvent(QPaintEvent *event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }

    QPainter Painter(this);
    QStyleOptionFrame Option;
    initStyleOption(&Option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &Option, &Painter, this);

    const QRect Area = style()
                           ->subElementRect(QStyle::SE_LineEditContents, &Option, this)
                           .marginsRemoved(textMargins());
    const QString Text = DisplayText();
    const QFontMetrics Metrics = fontMetrics();
    const int Width = Metrics.horizontalAdvance(Text);
    int X = Area.left() + TextMargin;
    if (FAlignment == taRightJustify)
        X = Area.left() + Area.width() - Width - TextMargin - 1;
    else if (FAlignment == taCenter)
        X = Area.left() + (Area.width() - Width) / 2;
    // Same vertical place as the edit's own text, so nothing jumps when the focus arrives.
    const int Y = Area.top() + (Area.height() - Metrics.height() + 1) / 2 + Metrics.ascent();

    Painter.setFont(font());
    Painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   QPalette::Text));
    Painter.drawText(X, Y, Text);
}
