#pragma once
// A square progress indicator: a pie sector that grows clockwise from 12 o'clock over a circle,
// with a smaller disc in the middle carrying the owner's text. Only the top-left D x D square
// (D = the smaller side) is painted. Every paint draws into a fresh off-screen image and copies
// it in one step; the sector's gradient brush is rebuilt only after the colours or the range
// changed. GUI thread only.

#include <QGradientStops>
#include <QRectF>
#include <QVariantList>
#include <QWidget>

class QPainter;

class QRoundProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit QRoundProgressBar(QWidget* parent = nullptr);

    double minimumValue() const { return m_minimum; }
    double maximumValue() const { return m_maximum; }
    double value() const { return m_value; }
    double nullPosition() const { return m_nullPosition; }
    double dataPenWidth() const { return m_dataPenWidth; }
    const QGradientStops& dataColors() const { return m_dataColors; }
    int decimalCount() const { return m_decimalCount; }
    QString text() const { return m_text; }

    void setDataColors(const QGradientStops& stops);
    void setDataPenWidth(double width);
    void setDecimalCount(int count);
    /// Stored only; shows at the next paint.
    void setText(const QString& text) { m_text = text; }

    QSize minimumSizeHint() const override { return {32, 32}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

    /// Degrees of the sector for a value: 360 x (value - minimum) / (maximum - minimum).
    double sweepFor(double value) const;
    /// Pixel size of the centre text for an inner disc of that diameter.
    int centreTextPixelSize(double innerDiameter) const;
    /// The centre text as painted (text and the rectangle its glyphs take), for the text checks.
    Q_INVOKABLE QVariantList paintedTexts();

public slots:
    void setRange(double minimum, double maximum);
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    void setValue(double value);
    void setValue(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

    virtual void paintBackground(QPainter& painter, const QRectF& rect);
    virtual void paintBaseCircle(QPainter& painter, const QRectF& baseRect);
    virtual void paintValuePie(QPainter& painter, const QRectF& baseRect, double value, double sweep);
    /// The inner disc's rectangle and diameter for the base rectangle and side D.
    virtual void innerCircleRect(const QRectF& baseRect, double side, QRectF& innerRect, double& innerDiameter);
    virtual void paintInnerCircle(QPainter& painter, const QRectF& innerRect);
    virtual void paintCentreText(QPainter& painter, const QRectF& innerRect, double innerDiameter, double value);
    virtual QString textForValue(double value) const;
    virtual void formatChanged();

private:
    QFont centreFont(double innerDiameter) const;
    void rebuildDataBrush();
    double clamp(double value) const;

    double m_minimum = 0;
    double m_maximum = 100;
    double m_value = 25;
    double m_nullPosition = 90;
    double m_outlinePenWidth = 1;
    double m_dataPenWidth = 1;
    QGradientStops m_dataColors;
    bool m_rebuildBrush = false;
    int m_decimalCount = 1;
    QString m_text;
};
