#pragma once
// Edits for numbers: the code fields of the report window.
//
// The text shows the value with the display format (a FormatFloat mask, "0" by default)
// and is empty while the value is 0. The user may type digits, an optional leading minus
// and, when decimal places are allowed, the decimal separator of the library's format
// settings followed by up to that many digits. While the edit has the focus it shows the
// value in full for editing; value() follows every change of the text (typing, pasting or
// setText("0") from code), so an exit handler sees what was typed; leaving the edit
// re-shows the value in the display format.

#include <QLineEdit>

#include "platform/widgets/widgets_export.h"

namespace vorne::ui {

class VORNE_WIDGETS_EXPORT NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberEdit(QWidget *parent = nullptr);

    double value() const;
    void setValue(double value);
    // The value rounded to a whole number.
    qint64 intValue() const;

    void setDecimalPlaces(int places); // 0: whole numbers only
    int decimalPlaces() const;
    void setDisplayFormat(const QString &mask);
    QString displayFormat() const;
    // True by default: the text is empty while the value is 0.
    void setZeroEmpty(bool on);
    bool zeroEmpty() const;

signals:
    void valueChanged(double value);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateValidator();
    void showValue();
    void onTextEdited(const QString &text);
    double m_value = 0;
    bool m_showing = false;
    int m_decimals = 0;
    QString m_displayFormat = QStringLiteral("0");
    bool m_zeroEmpty = true;
};

// A number edit that takes whole numbers only.
class VORNE_WIDGETS_EXPORT IntegerEdit : public NumberEdit {
    Q_OBJECT
public:
    explicit IntegerEdit(QWidget *parent = nullptr);
};

} // namespace vorne::ui
