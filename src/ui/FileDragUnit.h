#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QWidget;

// What a file dragged out of the player carries: its file: URL, for a file
// manager to copy or a chat to attach, and its path as text, for a terminal.
std::unique_ptr<QMimeData> FileMimeData(const QString &Path);

// Drags out of Source the file FileOf names (none: no drag) once the left
// button moved past the desktop's drag distance; a shorter move stays a
// click. Lives as long as Source; takes none of its events.
class TFileDragSource : public QObject
{
public:
    TFileDragSource(QWidget *Source, std::function<QString()> FileOf);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QWidget *FSource;
    std::function<QString()> FFileOf;
    // Where the left button went down, while it is held and no drag started.
    std::optional<QPoint> FStart;
};
