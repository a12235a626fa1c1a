/*
 * Keeps a number in m_value and treats the text as a rendering of it. Code changes go from
 * setValue() through showValue() to the text; typing goes the other way, from textChanged through
 * onTextEdited() to m_value. m_showing separates the two directions, and valueChanged is emitted
 * only when the number really differs.
 */
#include "numberedit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <cmath>

#include "platform/core/format.h"
#include "platform/core/value.h"

namespace vorne::ui {

NumberEdit::NumberEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    updateValidator();
    connect(this, &QLineEdit::textChanged, this, &NumberEdit::onTextEdited);
}

double NumberEdit::value() const { return m_value; }

void NumberEdit::setValue(double value)
{
    if (m_decimals == 0)
        value = std::round(value);
    const bool changed = value != m_value;
    m_value = value;
    showValue();
    if (changed)
        emit valueChanged(m_value);
}

qint64 NumberEdit::intValue() const { return qint64(std::llround(m_value)); }

void NumberEdit::setDecimalPlaces(int places)
{
    // Dropping to 0 places sends the held value through setValue() again, which rounds it: 2.75
    // becomes 3 and is signalled.
    m_decimals = qMax(0, places);
    updateValidator();
    if (m_decimals == 0)
        setValue(m_value);
}

int NumberEdit::decimalPlaces() const { return m_decimals; }

void NumberEdit::setDisplayFormat(const QString &mask)
{
    m_displayFormat = mask;
    showValue();
}

QString NumberEdit::displayFormat() const { return m_displayFormat; }

void NumberEdit::setZeroEmpty(bool on)
{
    m_zeroEmpty = on;
    showValue();
}

bool NumberEdit::zeroEmpty() const { return m_zeroEmpty; }

void NumberEdit::updateValidator()
{
    QString pattern = QStringLiteral("-?\\d{0,18}");
    if (m_decimals > 0) {
        // With 2 places and a comma as separator this takes "12", "12," and "-3,25" but not
        // "1,234". The separator is escaped because a bare "." would match any character.
        pattern = QStringLiteral("-?\\d{0,15}(%1\\d{0,%2})?")
                      .arg(QRegularExpression::escape(QString(formatSettings().decimalSeparator)))
                      .arg(m_decimals);
    }
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QRegularExpression::anchoredPattern(pattern)), this));
}

void NumberEdit::showValue()
{
    QString text;
    if (!(m_zeroEmpty && m_value == 0)) {
        // Whole digits while editing, the display format otherwise.
        text = vorne::displayText(QVariant(m_value), hasFocus() ? QString() : m_displayFormat);
    }
    if (text != this->text()) {
        // Without the flag, a mask that rounds would have its shortened text read back as the new
        // value.
        m_showing = true;
        setText(text);
        m_showing = false;
    }
}

void NumberEdit::onTextEdited(const QString &text)
{
    // Typed, pasted or set from code; the edit's own re-display is not a new value.
    if (m_showing)
        return;
    QString t = text;
    if (t == QLatin1String("-"))
        t.clear();
    if (t.endsWith(formatSettings().decimalSeparator))
        t.chop(1);
    // Half-typed input has a value too: "-" and empty text count as 0, "12," as 12. Text that does
    // not parse keeps the old value.
    const double v = t.isEmpty() ? 0.0 : strToFloatDef(t, m_value);
    if (v != m_value) {
        m_value = v;
        emit valueChanged(m_value);
    }
}

void NumberEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    showValue();
}

void NumberEdit::focusOutEvent(QFocusEvent *event)
{
    // A typed "0" stays visible until this point; with m_zeroEmpty on, the re-display then clears
    // it.
    QLineEdit::focusOutEvent(event);
    showValue();
}

IntegerEdit::IntegerEdit(QWidget *parent) : NumberEdit(parent) {}

} // namespace vorne::ui
