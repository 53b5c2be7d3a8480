/*
 * The constructor does nearly all the work: form, text, position, then the animation, which
 * advances by timer and so needs a running event loop.
 */
#include "widgets/DlgWait.h"

#include "ui_DlgWait.h"

#include "core/tables/ResourcePaths.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMovie>
#include <QScreen>

DlgWait::DlgWait(const QString& text, QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::DlgWait>())
{
    ui->setupUi(this);
    ui->lbl_gif->setStyleSheet(QStringLiteral("background: transparent;"));
    ui->lbl_text->setStyleSheet(QStringLiteral("background: transparent;"));
    ui->lbl_text->setText(text);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->virtualGeometry();
        // Centred over all screens together: a desktop from x = -1920, 3840 wide, puts a 200 wide
        // box at x = -100.
        move(desktop.x() + desktop.width() / 2 - width() / 2, desktop.y() + desktop.height() / 2 - height() / 2);
    }
    m_movie = std::make_unique<QMovie>(resourcePath(QStringLiteral("/Resources/Images/loading.gif")));
    ui->lbl_gif->setMovie(m_movie.get());
    m_movie->start();
}

DlgWait::~DlgWait()
{
    // The label outlives m_movie, since child widgets go only in the QWidget destructor, so it
    // lets go of the movie first.
    ui->lbl_gif->setMovie(nullptr);
}

QString DlgWait::text() const { return ui->lbl_text->text(); }

void DlgWait::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
