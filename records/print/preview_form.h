#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;

// The page of the preview: white, painted by its owner's call-back on every repaint.
class TPainter : public QWidget
{
    Q_OBJECT

public:
    using TPaintPageEvent = std::function<void(QObject *Painter, QPainter *Canvas, const QRect &Rect)>;
    using TNextPageEvent = std::function<void(QObject *Sender, bool &Done)>;

    explicit TPainter(QWidget *Owner = nullptr);

    float Zoom = 1.0f;
    TPaintPageEvent OnPaintPage;
    TNextPageEvent OnNextPage;
    std::function<void()> OnClick;

    void Paint(QPainter &Canvas);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
};

// Shows the pages of a printout on screen with zoom; OK (or a click on the page) turns to the
// next page and closes after the last one. Any other way of closing ends the preview.
class TfmPreview : public QDialog
{
    Q_OBJECT

public:
    explicit TfmPreview(QWidget *Parent = nullptr);
    ~TfmPreview() override;

    QWidget *PaFuncs;
    QPushButton *BitBtn1;
    QPushButton *btnZoomIn;
    QPushButton *btnZoomOut;
    QLabel *lbScale;
    QScrollArea *sbPaint;
    QWidget *paPaint;

    TPainter *Painter = nullptr;
    float Aspect = 0.7f;
    int BaseHeight = 0;
    int BaseWidth = 0;

    void btZoomClick(QObject *Sender);
    void BitBtn1Click();
    void PainterClick();

protected:
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void FormMouseDown();
    void FormKeyDown();
    void sbPaintMouseWheelDown();
    void sbPaintMouseWheelUp();
};
