#include "platform/fileLooks.h"

#include <QThreadPool>

namespace tetrapan::fileLooks {

QThreadPool& pool()
{
    // never destroyed: its destructor would wait for a look that hangs
    static QThreadPool* const threads = [] {
        auto* made = new QThreadPool;
        // Each look that hangs holds its thread as long as the share does; with few threads, a handful of
        // them would leave every later look, at any file, waiting behind. A thread that waits costs little
        // but its stack, which a look needs little of.
        made->setMaxThreadCount(MaxThreads);
        made->setStackSize(256 * 1024);
        return made;
    }();
    return *threads;
}

} // namespace tetrapan::fileLooks
