#pragma once

#include <QString>
#include <QVariant>

namespace tetrapan {

// What a playlist's entry takes from the file it stands for. Looking means asking the file system (where a
// link leads, whether the path is a folder, its size and date), which on a network share that hangs hangs
// as long as the share does: the engine looks while it opens the file, on its own thread, and a pane's
// recording is looked at beside its listing; the window's thread only reads the answer.
struct EntryFile {
    // Links resolved; a path that resolves to nothing (the file is gone, a link is broken) kept as given, so
    // the entry still says which file it stood for and shows as missing.
    QString filePath;
    // The file's name as shown, or a recording's camera with its folder's name.
    QString title;
    QString camera;
    QString recordingFiles; // one path a line, as RecordingSource::entryFields gives them
    bool exists = false;
    bool isFolder = false;
    // A folder's size comes from its listing (TBArrayController::noteRecording): adding up ten thousand
    // files' sizes would make the look as slow as the listing.
    qint64 size = 0;
    QVariant date;

    // Looks at the file now, on the caller's thread. path: a movie file's, or a recording's locator.
    static EntryFile lookAt(const QString& path);
};

} // namespace tetrapan
