/*
 * Starts a file drag out of a widget. An event filter remembers where the left button went down.
 * Once a move with that button held covers the desktop's drag distance, it asks the callback for a
 * path, and only an existing file gets a copy drag. The filter only watches, so the widget still
 * gets every press and move.
 */
#include "ui/FileDragUnit.h"

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

std::unique_ptr<QMimeData> FileMimeData(const QString &Path)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(Path)});
    data->setText(Path);
    return data;
}

TFileDragSource::TFileDragSource(QWidget *Source, std::function<QString()> FileOf) :
      QObject(Source), FSource(Source), FFileOf(std::move(FileOf))
{
    Source->installEventFilter(this);
}

bool TFileDragSource::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != FSource)
        return false;
    if (Event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(Event);
        // Any press forgets an older start, and only a left press records a new one.
        FStart.reset();
        if (press->button() == Qt::LeftButton)
            FStart = press->position().toPoint();
    } else if (Event->type() == QEvent::MouseMove && FStart) {
        const auto *move = static_cast<QMouseEvent *>(Event);
        if (!(move->buttons() & Qt::LeftButton)) {
            FStart.reset();
        } else if ((move->position().toPoint() - *FStart).manhattanLength() >= QApplication::startDragDistance()) {
            FStart.reset();
            const QString file = FFileOf ? FFileOf() : QString();
            // A file deleted meanwhile is nothing to hand to another program.
            if (!file.isEmpty() && QFileInfo(file).isFile()) {
                auto *drag = new QDrag(FSource);
                // QDrag takes ownership of the data released here, and exec returns only once the
                // drop ends.
                drag->setMimeData(FileMimeData(file).release());
                drag->exec(Qt::CopyAction);
                drag->deleteLater();
            }
        }
    }
    return false;
}
