// Files that come from outside the panes (the command line, a second launch, File > Open Movies, the file
// table) on the whole application on fakes: they go into panes 1 to 4 in order, after the playlist being
// loaded, and are refused as a whole with the alerts a drop gets. The command line's arguments as read.
#include "AppFixture.h"
#include "TestClips.h"

#include "library/RecordingSource.h"
#include "library/TBArrayController.h"
#include "library/dialogExtension.h"
#include "panes/CMMovieView.h"
#include "panes/QTMovieSubView.h"
#include "panes/SnapshotNotice.h"
#include "platform/fileNames.h"
#include "shell/EmptyLibraryHint.h"
#include "shell/MovieFilesOpener.h"
#include "shell/commandLine.h"

#include <QAbstractButton>
#include <QToolButton>

#include <QDropEvent>
#include <QMimeData>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>

#include <memory>

using namespace tetrapan;
using tetrapan::test::AppFixture;
using namespace std::chrono_literals;

namespace {

QString clip(int n)
{
    return QStringLiteral("/clips/%1.mp4").arg(n);
}
QString given(int n)
{
    return QStringLiteral("/given/%1.mp4").arg(n);
}
QStringList givens(int count)
{
    QStringList paths;
    for (int n = 1; n <= count; ++n)
        paths << given(n);
    return paths;
}
// A file the engine cannot open.
const QString Refused = QStringLiteral("/given/refused.mp4");

} // namespace

class TestMovieFilesOpener : public QObject {
    Q_OBJECT

private:
    static QStringList panePaths(AppFixture& app)
    {
        QStringList paths;
        for (int n = 1; n <= 4; ++n)
            paths << app.nib->qtView(n).filePath();
        return paths;
    }
    // A playlist's entries by pane, "" for a pane without one.
    static QStringList entryPaths(AppFixture& app, const QString& uniqueId)
    {
        QStringList paths(4);
        for (ObjectId id : app.ctx().fetch(LibrarySchema::Filelist)) {
            if (app.ctx().value(id, LibrarySchema::UniqueId).toString() == uniqueId)
                paths[app.ctx().value(id, LibrarySchema::ViewNo).toInt() - 1] =
                    app.ctx().value(id, LibrarySchema::FilePath).toString();
        }
        return paths;
    }
    static QStringList alertMessages(AppFixture& app)
    {
        QStringList messages;
        for (const AlertRequest& alert : std::as_const(app.dialogs.alerts))
            messages << alert.messageText;
        return messages;
    }

private Q_SLOTS:
    void filesWaitForThePlaylistBeingLoaded()
    {
        AppFixture app;
        app.chooseWithEntries({1, 2, 3, 4});
        // chosen again, as at start: the panes load it half a second from now
        app.choose(QStringLiteral("b"));
        app.choose(QStringLiteral("a"), false);
        QVERIFY(app.coordinator().hasPendingLoad());

        MovieFilesOpener& opener = app.nib->movieFilesOpener();
        opener.openFiles({given(1), given(2)});
        app.scheduler.advance(MovController::ChangeDelay / 2);
        QVERIFY(opener.hasPendingFiles());
        QCOMPARE(panePaths(app), QStringList({QString(), QString(), QString(), QString()}));

        app.scheduler.advance(MovController::ChangeDelay / 2);
        app.placeOpenedFiles();
        QCOMPARE(panePaths(app), QStringList({given(1), given(2), clip(3), clip(4)}));
        QCOMPARE(entryPaths(app, app.uid(QStringLiteral("a"))), panePaths(app));
        // nothing loads the panes again afterwards
        const Movie* placed = app.nib->qtView(1).movie();
        app.scheduler.advance(MovController::ChangeDelay * 4);
        QCOMPARE(app.nib->qtView(1).movie(), placed);
        QVERIFY(app.dialogs.alerts.isEmpty());
    }

    // Files go into the playlist chosen when they were handed over: another chosen while they wait (a second
    // launch's, a click) is left as it was, and the one they came for is chosen again; one deleted meanwhile
    // gives them a playlist of their own.
    void filesGoWhereTheyWereSent_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("another chosen meanwhile") << false;
        QTest::newRow("theirs deleted meanwhile") << true;
    }
    void filesGoWhereTheyWereSent()
    {
        QFETCH(bool, deleted);
        AppFixture app;
        app.chooseWithEntries({1, 2, 3, 4});
        app.choose(QStringLiteral("b"));
        app.choose(QStringLiteral("a"), false);
        MovieFilesOpener& opener = app.nib->movieFilesOpener();
        opener.openFiles({given(1), given(2)});
        const QString a = app.uid(QStringLiteral("a"));
        if (deleted)
            app.ctx().deleteObject(app.node(QStringLiteral("a")));
        app.choose(QStringLiteral("b"), false);
        // b's load, then the files looked at, then the load of theirs chosen again
        QTRY_VERIFY((app.scheduler.advance(MovController::ChangeDelay), !opener.hasPendingFiles()));
        app.placeOpenedFiles();
        QCOMPARE(entryPaths(app, app.uid(QStringLiteral("b"))), QStringList(4));
        const QString chosen = app.coordinator().uniqueId();
        QCOMPARE(chosen == a, !deleted);
        QCOMPARE(entryPaths(app, chosen), QStringList({given(1), given(2), deleted ? QString() : clip(3),
                                                       deleted ? QString() : clip(4)}));
        QVERIFY(!opener.hasPendingFiles());
    }

    // A file on a share that hangs holds up no later request: after a while it is given up, and said.
    void aFileThatNeverAnswersIsGivenUp()
    {
        AppFixture app;
        app.chooseWithEntries({1, 2, 3, 4});
        MovieFilesOpener& opener = app.nib->movieFilesOpener();
        const auto share = std::make_shared<QSemaphore>();
        const auto comesBack = qScopeGuard([share] { share->release(); });
        opener.setLook([share](const QString& given) {
            if (given == QLatin1String("/hung/1.mp4"))
                share->acquire();
            return cameraChoice::look(given);
        });
        opener.openFiles({QStringLiteral("/hung/1.mp4")});
        opener.openFiles({given(2)});
        app.scheduler.advance(MovieFilesOpener::LookTimeout - std::chrono::milliseconds(1));
        QVERIFY(opener.hasPendingFiles() && app.dialogs.alerts.isEmpty());
        app.scheduler.advance(std::chrono::milliseconds(1));
        QCOMPARE(alertMessages(app), QStringList{dialogExtension::CanNotCreateMovie.message});
        QVERIFY(app.dialogs.alerts.front().detailedText.startsWith(QStringLiteral("/hung/1.mp4: no answer")));
        app.placeOpenedFiles();
        QCOMPARE(panePaths(app), QStringList({given(2), clip(2), clip(3), clip(4)}));
    }

    // Files refused as a whole with one alert; with no playlist chosen, or a folder, a new playlist named
    // after the first file (in the folder) takes them. Files that cannot be opened, or a remote URI from the
    // command line (""), are named in one alert; their panes and entries stay as they were (what the user
    // had is not lost for a file that was no movie). The entries follow the panes.
    void placing_data()
    {
        QTest::addColumn<QString>("chosen"); // the row chosen in the tree, "" for none
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("made");      // the new playlist's rows, as the tree shows them
        QTest::addColumn<QStringList>("panes"); // none: as they were
        // over the panes, with Undo, when panes of a playlist the user had changed; a playlist made for the
        // files changed nothing of his
        QTest::addColumn<QString>("notice");
        namespace de = dialogExtension;
        const QStringList none;
        const QString all = "Playlist \u201Ca\u201D: pane 1 now shows 1.mp4, pane 2 now shows 2.mp4, "
                            "pane 3 now shows 3.mp4, pane 4 now shows 4.mp4.";
        QTest::newRow("five files") << "a" << givens(5) << QStringList{de::FiveOrMoreFilesAdded.message}
                                    << given(5) << "" << givens(4) << all;
        QTest::newRow("no playlist") << "" << givens(3) << none << ""
                                     << "F,a,b,*1" << QStringList{given(1), given(2), given(3), QString()}
                                     << "";
        QTest::newRow("a folder") << "F" << givens(2) << none << ""
                                  << "F,x,*1,a,b" << QStringList{given(1), given(2), QString(), QString()}
                                  << "";
        QTest::newRow("no playlist, its name taken")
            << "" << QStringList{"/given/a.mp4", QString()} << QStringList{de::CanNotCreateMovie.message}
            << "not a local file"
            << "F,a,b,a 2,*a 3" << QStringList{"/given/a.mp4", "", "", ""} << "";
        // a change made afterwards withdraws the notice: its Undo would take that change back instead
        QTest::newRow("four files, then a change") << "a" << givens(4) << none << ""
                                                   << "" << givens(4) << all;
        QTest::newRow("one cannot be opened, one is remote")
            << "a" << QStringList{given(1), Refused, QString(), given(4)}
            << QStringList{de::CanNotCreateMovie.message}
            << Refused + ": not found\nPane 2 keeps 2.mp4.\nnot a local file\nPane 3 keeps 3.mp4."
            << "" << QStringList{given(1), clip(2), clip(3), given(4)}
            << "Playlist \u201Ca\u201D: pane 1 now shows 1.mp4, pane 4 now shows 4.mp4.";
        QTest::newRow("the files shown already") << "a" << QStringList{clip(1), clip(2)} << none << ""
                                                 << "" << QStringList{} << "";
    }

    void placing()
    {
        QFETCH(QString, chosen);
        QFETCH(QStringList, files);
        QFETCH(QString, made);
        QFETCH(QStringList, panes);

        AppFixture app;
        app.build(QStringLiteral("F/(x)"));
        app.chooseWithEntries({1, 2, 3, 4});
        if (chosen == QLatin1String("F"))
            app.tree().expand(app.indexOf(chosen));
        if (chosen != QLatin1String("a"))
            app.choose(chosen);
        if (QTest::currentDataTag() == QByteArray("no playlist, its name taken"))
            app.playlist(QStringLiteral("a 2"));
        const QStringList before = panePaths(app);
        app.engine.refusedPaths.insert(Refused);
        app.nib->movieFilesOpener().openFiles(files);
        app.placeOpenedFiles();

        QTEST(alertMessages(app), "messages");
        if (!app.dialogs.alerts.isEmpty())
            QTEST(app.dialogs.alerts.front().detailedText, "details");
        QCOMPARE(panePaths(app), panes.isEmpty() ? before : panes);
        QVERIFY(!app.playlistWindow().isVisible());
        if (!made.isEmpty())
            QCOMPARE(app.rows(), made);
        QCOMPARE(entryPaths(app, app.coordinator().uniqueId()), panePaths(app));

        SnapshotNotice& notice = app.nib->snapshotNotice();
        QTEST(notice.isHidden() ? QString() : notice.text(), "notice");
        if (notice.isHidden())
            return;
        QCOMPARE(notice.showFolderButton()->text(), QStringLiteral("Undo"));
        app.scheduler.advance(MovController::ChangeDelay); // nothing the program does meanwhile withdraws it
        const bool changedAfter = QTest::currentDataTag() == QByteArray("four files, then a change");
        if (changedAfter) {
            app.ctx().setValue(app.node(QStringLiteral("b")), LibrarySchema::Title, QStringLiteral("c"));
            app.ctx().processPendingChanges();
            QVERIFY(notice.isHidden());
        } else {
            QTest::mouseClick(notice.showFolderButton(), Qt::LeftButton);
        }
        QVERIFY(notice.isHidden());
        app.scheduler.advance(MovController::ChangeDelay);
        QCOMPARE(panePaths(app), changedAfter ? givens(4) : before);
        QCOMPARE(entryPaths(app, app.uid(QStringLiteral("a"))), panePaths(app));
    }

    // One Edit > Undo takes an opening back whole: the playlist made for it, its entries, the panes and the
    // title. The main window says how to begin while no playlist exists.
    void anOpeningUndoesAsOne()
    {
        AppFixture app;
        app.nib->showWindows();
        const QWidget& hint = *app.window().emptyLibraryHint();
        QVERIFY(hint.isVisible());
        // dropped on a pane, over the hint
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(given(1)), QUrl::fromLocalFile(given(2))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&app.pane(3), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&app.pane(3), &drop);
        app.placeOpenedFiles();
        QCOMPARE(app.rows(), QStringLiteral("*1"));
        QCOMPARE(panePaths(app), QStringList({given(1), given(2), QString(), QString()}));
        QCOMPARE(app.window().windowTitle(), QStringLiteral("1"));
        QVERIFY(!hint.isVisible());
        QVERIFY(app.dialogs.alerts.isEmpty());

        app.ctx().processPendingChanges();
        app.window().undoAction()->trigger();
        app.scheduler.advance(MovController::ChangeDelay);
        QCOMPARE(app.ctx().fetch(LibrarySchema::Playlist).size(), 0);
        QCOMPARE(app.entryCount(), 0);
        QCOMPARE(panePaths(app), QStringList(4));
        QCOMPARE(app.window().windowTitle(), QStringLiteral("Tetrapan"));
        QVERIFY(hint.isVisible());

        // Redo chooses the playlist again, as chosen as a click makes it: the next file goes into it
        app.window().redoAction()->trigger();
        app.scheduler.advance(MovController::ChangeDelay);
        QCOMPARE(app.rows(), QStringLiteral("*1"));
        QVERIFY(app.playlistWindow().btnRemove()->isEnabled());
        QCOMPARE(panePaths(app), QStringList({given(1), given(2), QString(), QString()}));
        app.dialogs.openPanelAnswers = {{given(3)}};
        app.window().openIntoPaneActions().at(2)->trigger();
        QCOMPARE(panePaths(app), QStringList({given(1), given(2), given(3), QString()}));
        QVERIFY(app.dialogs.alerts.isEmpty());
    }

    // File > Open Movie Into and an empty pane's menu put one file into one pane of the chosen playlist.
    void openIntoOnePane()
    {
        AppFixture app;
        app.chooseWithEntries({1});
        const Movie* first = app.pane(1).movie();
        app.dialogs.openPanelAnswers = {{given(3)}, {given(4)}};
        app.window().openIntoPaneActions().at(2)->trigger();
        // an empty pane's menu offers the same
        CMMovieView& menu = app.nib->cmMovieView(4);
        menu.menuNeedsUpdate();
        for (QAction* item : menu.actions()) {
            if (item->text() == QStringLiteral("Open Movie…"))
                item->trigger();
        }
        app.scheduler.advance(0ms);
        QCOMPARE(panePaths(app), QStringList({clip(1), QString(), given(3), given(4)}));
        QCOMPARE(app.pane(1).movie(), first);
        QCOMPARE(entryPaths(app, app.uid(QStringLiteral("a"))), panePaths(app));
        QVERIFY(app.dialogs.alerts.isEmpty());
        // with no playlist chosen the user hears so before choosing a file, and Open Playlist shows the tree
        app.choose(QString());
        app.window().openIntoPaneActions().at(0)->trigger();
        QCOMPARE(app.dialogs.openPanels.size(), 2);
        QCOMPARE(alertMessages(app), QStringList{dialogExtension::PlaylistIsNotSelected.message});
        QVERIFY(app.playlistWindow().isVisible());
    }

    void openMoviesAndTheFileTable()
    {
        AppFixture app;
        app.chooseWithEntries({1, 2, 3, 4});
        app.dialogs.openPanelAnswers = {{given(3), given(4)}};
        app.nib->mainWindow().openMoviesAction()->trigger();
        app.placeOpenedFiles();
        QVERIFY(app.dialogs.openPanels.front().allowsMultipleSelection);
        QCOMPARE(panePaths(app), QStringList({given(3), given(4), clip(3), clip(4)}));
        // the panel offers the types the desktop entry lists, and opens next where the files came from
        QFile entry(QStringLiteral(TETRAPAN_SOURCE_DIR "/data/org.tetrapan.Tetrapan.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString types =
            QString::fromUtf8(entry.readAll()).section(QStringLiteral("MimeType="), 1).section('\n', 0, 0);
        QCOMPARE(app.dialogs.openPanels.front().mimeTypes, types.split(';', Qt::SkipEmptyParts));
        app.window().openMoviesAction()->trigger();
        QCOMPARE(app.dialogs.openPanels.at(1).directory, QStringLiteral("/given"));

        // dropped on the file table by a file manager: files only, in the drop's order; a pane's own drag
        // (which has a source in the program) is not taken there
        // each read of its URLs asks the program the drag comes from: once a drag, not once a move
        struct OtherProgramsDrag : QMimeData {
            mutable int reads = 0;
            QVariant retrieveData(const QString& type, QMetaType preferred) const override
            {
                reads += type == QLatin1String("text/uri-list");
                return QMimeData::retrieveData(type, preferred);
            }
        } data;
        data.setUrls({QUrl::fromLocalFile(given(2)), QUrl(QStringLiteral("https://example.org/x.mp4")),
                      QUrl::fromLocalFile(given(1))});
        QWidget* viewport = app.table().viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        for (int y = 6; y < 16; ++y) {
            QDragMoveEvent over(QPoint(5, y), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &over);
            QVERIFY(over.isAccepted());
        }
        QCOMPARE(data.reads, 1);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
        app.placeOpenedFiles();
        QCOMPARE(panePaths(app), QStringList({given(2), given(1), clip(3), clip(4)}));

        // a source that would move the files away is refused, as on a pane
        QDragEnterEvent move(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QVERIFY(!move.isAccepted());
    }

    // A folder opens as a recording, listed off the GUI thread: what is no movie is named in the details and
    // the rest plays; a folder with no movie of its own (or of the chosen camera) is refused naming it. The
    // entry keeps the folder and the camera.
    void recordings_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("camera"); // "*": the folder's movies as a chosen list
        QTest::addColumn<int>("pieces");     // -1: refused
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("details"); // a part of them; <folder> stands for the folder
        namespace de = dialogExtension;
        const QStringList cameras{"20260301_120000_front.mp4", "20260301_120000_back.mp4",
                                  "20260301_120100_front.mp4"};
        QTest::newRow("a folder, its text file left out")
            << QStringList{"20260301_120000.mp4", "20260301_120100.mp4", "notes.txt"} << "" << 2
            << de::RecordingFilesLeftOut.message << "notes.txt: not a movie";
        QTest::newRow("chosen files")
            << QStringList{"20260301_120000.mp4", "20260301_120100.mp4"} << "*" << 2 << ""
            << "";
        QTest::newRow("one camera") << cameras << "front" << 2 << ""
                                    << "";
        QTest::newRow("no movies") << QStringList{"notes.txt"} << "" << -1 << de::CanNotCreateMovie.message
                                   << "<folder>: the folder <folder> holds no movies";
        QTest::newRow("no movies of the camera")
            << cameras << "side" << -1 << de::CanNotCreateMovie.message << "holds no movies of camera side";
    }

    void recordings()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, camera);
        QFETCH(int, pieces);
        QFETCH(QString, message);
        QFETCH(QString, details);
        const test::TestClips clips = test::TestClips::makeForTests();
        QTemporaryDir folder;
        for (const QString& name : files)
            QVERIFY(QFile::copy(name.endsWith(".mp4") ? clips.red : clips.still, folder.filePath(name)));
        Recording source;
        if (camera == "*") {
            for (const QString& name : files)
                source.chosenFiles << folder.filePath(name);
        } else {
            source.folder = folder.path();
            source.camera = camera;
        }

        AppFixture app;
        app.chooseWithEntries({1, 2, 3, 4});
        if (source.chosenFiles.isEmpty()) {
            app.nib->movieFilesOpener().openFiles({RecordingSource::locator(source)});
        } else { // as File > Open Files as One Recording… chooses them
            app.dialogs.openPanelAnswers = {source.chosenFiles};
            app.window().openFilesAsRecordingAction()->trigger();
            QVERIFY(app.dialogs.openPanels.last().canChooseFiles);
        }
        app.placeOpenedFiles();

        QVERIFY2(alertMessages(app) == (message.isEmpty() ? QStringList() : QStringList{message}),
                 qPrintable(app.dialogs.alerts.value(0).detailedText));
        if (!message.isEmpty())
            QVERIFY2(app.dialogs.alerts.front().detailedText.contains(
                         QString(details).replace("<folder>", folder.path())),
                     qPrintable(app.dialogs.alerts.front().detailedText));
        if (pieces < 0) {
            QCOMPARE(app.pane(1).filePath(), clip(1));
            return;
        }
        QCOMPARE(app.engine.openedRecordings.size(), 1);
        QCOMPARE(app.engine.openedRecordings.last().pieces.size(), pieces);
        QCOMPARE(app.pane(1).filePath(), RecordingSource::locator(source));
        const ObjectId entry =
            app.ctx()
                .fetch(LibrarySchema::Filelist, Predicate::equals(LibrarySchema::UniqueId, app.uid("a"))
                                                    .andEquals(LibrarySchema::ViewNo, 1))
                .front();
        QCOMPARE(app.ctx().value(entry, LibrarySchema::FilePath).toString(), folder.path());
        QCOMPARE(app.ctx().value(entry, LibrarySchema::Camera).toString(), source.camera);
        QCOMPARE(app.ctx().value(entry, LibrarySchema::FileCount).toInt(), pieces);
        QCOMPARE(app.ctx().value(entry, LibrarySchema::FileSize).toLongLong(),
                 pieces * QFileInfo(clips.red).size());
        // the entry opens as it was placed when its playlist loads again
        app.choose(QStringLiteral("b"));
        app.choose(QStringLiteral("a"));
        QTRY_COMPARE(app.engine.openedRecordings.size(), 2);
        QCOMPARE(app.pane(1).filePath(), RecordingSource::locator(source));
    }
};

QTEST_MAIN(TestMovieFilesOpener)
#include "tst_moviefilesopener.moc"
