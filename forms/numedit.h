#pragma once
// TNumEdit: a single-line edit that holds a floating-point number.
//
// The text is the only store of the value: Value() parses it, SetValue() rewrites it. While
// typing, a key filter lets through only what can form a number, keeps the number of
// decimals, and turns the minus key into a sign toggle. Without the focus the control draws
// its value formatted (thousands separators optional) in the chosen alignment. Leaving the
// control checks the optional range MinValue..MaxValue (no check when both are 0); a value
// out of range keeps the focus in the control and is reported through OutOfRange, or with a
// beep when nobody listens.
//
// Events, in the order the control raises them for a key: KeyDown (key code and modifiers;
// setting the key to 0 consumes it), KeyPress (the typed character; setting it to 0 drops it
// silently), then the filter. Enter is raised when the control becomes the window's active
// control, Exit when another control of the window takes over and the range check passed.
// Switching to another window or opening a popup raises neither.
//
// Separators come from vorne::formatSettings(), read at each use.

#include <QLineEdit>

class TNumEdit : public QLineEdit {
    Q_OBJECT

public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)

    explicit TNumEdit(QWidget *Owner = nullptr);
    ~TNumEdit() override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);

    quint8 Decimals() const { return FDecimals; }
    void SetDecimals(quint8 Value);

    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double Value) { FMaxValue = Value; }

    double MinValue() const { return FMinValue; }
    void SetMinValue(double Value) { FMinValue = Value; }

    bool ShowSeparator() const { return FShowSeparator; }
    void SetShowSeparator(bool Value);

    double Value() const;
    void SetValue(double Value);

    // The text drawn while the control does not have the focus.
    QString DisplayText() const;

    // True when the value lies inside MinValue..MaxValue, or when there is no range.
    bool RangeOk() const;

    // Pastes a text through the key filter, as if typed: all of it, or nothing and a beep
    // when the filter refuses any character. Ctrl+V and the context menu's Paste use it.
    void PasteText(const QString &Text);

signals:
    void Enter(QObject *Sender);
    void Exit(QObject *Sender);
    void KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void KeyPress(QObject *Sender, QChar &Key);
    void OutOfRange(QObject *Sender);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

    // The default system beep of a refused key or a failed range check.
    virtual void Beep();

private:
    // Runs the character filter; true when the character should reach the edit.
    bool FilterChar(QChar &Key);
    // A refused character: the beep, or while pasting the paste's failure.
    void Refuse();
    void InsertChar(QChar Key);
    bool Fits(const QString &NewText) const;
    QString FormatValue(double Value) const;
    int SelStart() const;
    int SelLength() const;
    bool AllSelected() const;
    void SelectAllWhenFocused();

    TAlignment FAlignment = taRightJustify;
    quint8 FDecimals = 2;
    double FMaxValue = 0;
    double FMinValue = 0;
    bool FShowSeparator = true;

    bool FActive = false;          // the window's active control (between Enter and Exit)
    bool FSelectOnClick = false;   // focus came with a mouse press: select all after it
    bool FPasting = false;         // PasteText is feeding the filter
    bool FPasteRefused = false;    // ...and the filter refused a character
};
