#include "AppFixture.h"

#include "library/TBArrayController.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QToolButton>

using namespace tetrapan;
using tetrapan::test::AppFixture;

namespace {

std::unique_ptr<QMimeData> treeDrag()
{
    auto data = std::make_unique<QMimeData>();
    data->setData(PlaylistTreeController::PlistPboardType, {});
    return data;
}

QPoint centreOf(AppFixture& app, const QString& title)
{
    return app.tree().visualRect(app.indexOf(title)).center();
}

} // namespace

// The playlist tree: adding, renaming, moving and removing folders and playlists; moving through it, handing
// rows to the panes, the context menu, the open folders and selected row across runs.
class TestPlaylistTree : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newNodePlacement_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("expectedRows");
        QTest::addColumn<int>("index");
        // F holds a (0) and S (1), S holds b; T and U are top-level playlists with indexes 1 and 2
        const auto row = [](const char* name, const char* selected, bool folder, const char* rows,
                            int index) {
            QTest::newRow(name) << QString(selected) << folder << QString(rows) << index;
        };
        row("nothing selected: top level, after the largest index", "", false, "F,T,U,*New Playlist", 3);
        row("playlist in a folder: beside it", "a", false, "F,a,S,*New Playlist,T,U", 2);
        row("top-level playlist: top level", "T", true, "F,T,U,*New Folder", 3);
        row("folder: inside, the folder open to the bottom", "F", false, "F,a,S,b,*New Playlist,T,U", 2);
    }
    void newNodePlacement()
    {
        QFETCH(QString, selected);
        QFETCH(bool, folder);
        QFETCH(QString, expectedRows);
        const QString newTitle = folder ? QStringLiteral("New Folder") : QStringLiteral("New Playlist");
        AppFixture app;
        QVERIFY(app.show(QStringLiteral("F/(a,S/(b)),T,U")));
        if (selected == QLatin1String("a"))
            app.tree().expand(app.indexOf(QStringLiteral("F")));
        app.selectTitle(selected);

        folder ? app.tree().addFolder() : app.tree().addFile();
        QCOMPARE(app.rows(), expectedRows);
        const ObjectId added = app.node(newTitle);
        QTEST(app.ctx().value(added, "index").toInt(), "index");
        QCOMPARE(app.ctx().value(added, "isFolder").toBool(), folder);
        // with no counter stored, the number after the largest in the library; in title editing, and shown
        QCOMPARE(app.attr(added, "uniqueId"), QStringLiteral("00000007"));
        QVERIFY(app.tree().isEditing());
        QCOMPARE(app.coordinator().uniqueId(), QStringLiteral("00000007"));

        // one step of Edit > Undo takes it away and leaves the rest as it was
        app.ctx().processPendingChanges();
        QAction* undo = app.window().undoAction();
        QVERIFY(undo->text().endsWith(folder ? QLatin1String("Add Folder") : QLatin1String("Add Playlist")));
        undo->trigger();
        QCOMPARE(app.node(newTitle), NoObject);
        QCOMPARE(app.rows().remove(QLatin1Char('*')), expectedRows.remove(QStringLiteral(",*") + newTitle));
        QCOMPARE(app.level(QStringLiteral("F")), QStringLiteral("a0,S1"));
    }

    void drops_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target"); // "" for the top level
        QTest::addColumn<int>("childIndex");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("expectedRows"); // after the drop, with F open
        QTest::addColumn<bool>("treeType");
        // F holds a and S; S holds b and E (an empty folder); G is an empty folder; T a playlist
        const auto row = [](const char* name, const char* dragged, const char* target, int childIndex,
                            const char* rows = nullptr) {
            QTest::newRow(name) << QString(dragged) << QString(target) << childIndex << (rows != nullptr)
                                << QString(rows ? rows : "F,a,S,G,T") << true;
        };
        QTest::newRow("files onto a folder") << "a"
                                             << "G" << -1 << false << "F,a,S,G,T" << false;
        row("playlist onto a playlist", "a", "T", -1);
        row("onto the top level itself", "a", "", -1);
        row("folder onto itself", "S", "S", -1);
        row("folder onto its descendant", "F", "E", -1);
        row("onto the folder it is in", "a", "F", -1);
        row("folder between rows of its own subtree", "F", "S", 1);
        row("folder between its own children", "S", "S", 0);
        row("playlist onto a folder: last, folder opens", "T", "S", -1, "F,a,S,b,E,T,G");
        row("folder onto another folder", "G", "F", -1, "F,a,S,G,T");
        row("playlist out to the top level", "a", "", 0, "a,F,S,G,T");
        row("folder between rows of another folder", "G", "F", 1, "F,a,G,S,T");
    }
    void drops()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(int, childIndex);
        QFETCH(bool, accepted);
        QFETCH(bool, treeType);
        AppFixture app;
        QVERIFY(app.show(QStringLiteral("F/(a,S/(b,E/)),G/,T")));
        app.tree().expand(app.indexOf(QStringLiteral("F")));
        auto data = treeType ? treeDrag() : std::make_unique<QMimeData>();
        if (!treeType) // files from a file manager, while a row is still remembered as dragged
            data->setUrls({QUrl::fromLocalFile(QStringLiteral("/clips/a.mp4"))});
        QVERIFY(app.tree().writeItems({app.indexOf(dragged)}));
        const ObjectId targetNode = target.isEmpty() ? NoObject : app.node(target);
        QCOMPARE(app.tree().validateDrop(data.get(), targetNode, childIndex),
                 accepted ? Qt::MoveAction : Qt::IgnoreAction);
        QCOMPARE(app.tree().acceptDrop(data.get(), targetNode, childIndex), accepted);
        QTEST(app.rows().remove(QLatin1Char('*')), "expectedRows");
    }

    void dragBetweenSiblings_data()
    {
        QTest::addColumn<QString>("outline");
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<int>("childIndex");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("steps"); // for Edit > Undo: none where nothing moved
        const auto row = [](const char* name, const char* outline, const char* dragged, int childIndex,
                            const char* expected, int steps) {
            QTest::newRow(name) << QString(outline) << QString(dragged) << childIndex << QString(expected)
                                << steps;
        };
        row("first to the gap before the last", "A,B,C,D", "A", 3, "B0,C1,A2,D3", 1);
        row("last to the gap after the first", "A,B,C,D", "D", 1, "A0,D1,B2,C3", 1);
        row("to the end", "A,B,C,D", "B", 4, "A0,C1,D2,B3", 1);
        row("to its own gap", "A,B,C,D", "B", 1, "A0,B1,C2,D3", 0);
        row("to the gap below itself", "A,B,C,D", "B", 2, "A0,B1,C2,D3", 0);
        // a level built by adding is numbered from 1; the node's row, not its index, is its place
        row("numbered from 1: just below itself", "Z,A,B,C,D", "A", 1, "A1,B2,C3,D4", 0);
        row("numbered from 1: before the last", "Z,A,B,C,D", "A", 3, "B0,C1,A2,D3", 1);
    }
    void dragBetweenSiblings()
    {
        QFETCH(QString, outline);
        QFETCH(QString, dragged);
        QFETCH(int, childIndex);
        AppFixture app;
        app.build(outline);
        if (outline.startsWith(QLatin1Char('Z'))) // A..D numbered 1..4 the way adding does
            app.ctx().deleteObject(app.node(QStringLiteral("Z")));
        QVERIFY(app.tree().writeItems({app.indexOf(dragged)}));
        app.ctx().processPendingChanges();
        const int before = app.ctx().undoManager()->count();
        QVERIFY(app.tree().acceptDrop(treeDrag().get(), NoObject, childIndex));
        QTEST(app.level(), "expected");
        app.ctx().processPendingChanges();
        QTEST(app.ctx().undoManager()->count() - before, "steps");
    }

    // A row dragged is moved, not chosen: the press that began the drag selected it, but the panes, the file
    // table and the frame sets still belong to the playlist chosen before, which stays chosen whether the
    // drag ends in a move or nowhere.
    void aDraggedRowIsNotChosen()
    {
        AppFixture app;
        QVERIFY(app.show(QStringLiteral("A,B,C")));
        app.choose(QStringLiteral("A"));
        QCOMPARE(app.coordinator().uniqueId(), app.uid(QStringLiteral("A")));
        const QModelIndex pressed = app.indexOf(QStringLiteral("C"));
        QTest::mousePress(app.tree().viewport(), Qt::LeftButton, {}, app.tree().visualRect(pressed).center());
        QVERIFY(app.tree().writeItems({pressed}));
        QCOMPARE(app.rows(), QStringLiteral("*A,B,C"));
        QVERIFY(app.tree().acceptDrop(treeDrag().get(), NoObject, 0));
        app.scheduler.advance(MovController::ChangeDelay);
        QCOMPARE(app.rows(), QStringLiteral("C,*A,B"));
        QCOMPARE(app.coordinator().uniqueId(), app.uid(QStringLiteral("A")));
    }

    void removal_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("remainingLevel");
        QTest::addColumn<int>("remainingEntries");
        QTest::addColumn<int>("remainingNodes");
        const auto row = [](const char* name, const char* selected, int answer, const char* asked,
                            const char* level, int entries, int nodes) {
            QTest::newRow(name) << QString(selected) << answer << QString(asked) << QString(level) << entries
                                << nodes;
        };
        row("folder with nested content", "F", 1000, "Delete Folder?", "T1", 1, 1);
        row("playlist", "T", 1000, "Delete Playlist?", "F0", 3, 5);
        row("cancelled", "F", 1001, "Delete Folder?", "F0,T1", 4, 6);
        row("nothing selected: nothing asked", "", 1000, "", "F0,T1", 4, 6);
    }
    void removal()
    {
        QFETCH(QString, selected);
        QFETCH(int, answer);
        QFETCH(QString, asked);
        AppFixture app;
        QVERIFY(app.show(QStringLiteral("F/(a,S/(b,E/)),T")));
        app.entry("a", 1, "/clips/a1.mp4");
        app.entry("a", 2, "/clips/a2.mp4");
        app.entry("b", 3, "/clips/b3.mp4");
        app.entry("T", 4, "/clips/t4.mp4");
        app.ctx().processPendingChanges();
        app.selectTitle(selected);
        app.tree().selectClickedRow();
        const QString shownId = app.uid(selected);

        app.dialogs.alertAnswers = {answer};
        app.tree().removeItem();
        QStringList shown; // the answer counts the buttons from Delete
        for (const AlertRequest& alert : app.dialogs.alerts)
            shown << alert.messageText + '|' + alert.buttons.join(',');
        QCOMPARE(shown, asked.isEmpty() ? QStringList() : QStringList{asked + "|Delete,Cancel"});
        QTEST(app.level(), "remainingLevel");
        QTEST(app.entryCount(), "remainingEntries");
        QTEST(int(app.ctx().fetch(LibrarySchema::Playlist).size()), "remainingNodes");
        if (answer != 1000 || selected.isEmpty())
            return;

        // a moment later the panes show what is then selected: nothing
        QCOMPARE(app.coordinator().uniqueId(), shownId);
        app.scheduler.advance(PlaylistOutlineView::SelectAfterRemoveDelay);
        QCOMPARE(app.coordinator().uniqueId(), QString());

        // one step of Edit > Undo brings all of it back, in its places
        app.ctx().processPendingChanges();
        app.window().undoAction()->trigger();
        QCOMPARE(app.level(), QStringLiteral("F0,T1"));
        QCOMPARE(app.level(QStringLiteral("F")), QStringLiteral("a0,S1"));
        QCOMPARE(app.level(QStringLiteral("S")), QStringLiteral("b0,E1"));
        QCOMPARE(app.entryCount(), 4);
        QCOMPARE(app.nib->tbArrayController()
                     .getObjectsWithPred(LibrarySchema::Filelist, Predicate::equals("uniqueId", app.uid("b")))
                     .size(),
                 1);
    }

    // Edit > Undo gives back the row chosen before the step, Redo the one chosen after it, and the panes
    // show it, whatever was chosen since.
    void undoAndRedoGiveBackTheChoice_data()
    {
        QTest::addColumn<QString>("outline");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("afterUndo");
        QTest::addColumn<QString>("afterRedo");
        const auto row = [](const char* name, const char* outline, const char* chosen, const char* step,
                            const char* undone, const char* redone) {
            QTest::newRow(name) << QString(outline) << QString(chosen) << QString(step) << QString(undone)
                                << QString(redone);
        };
        row("new playlist", "a,b", "a", "playlist", "*a,b", "a,b,*New Playlist");
        row("new folder", "a,b", "b", "folder", "a,*b", "a,b,*New Folder");
        // the title typed is a step of its own, kept when the second playlist is undone
        row("new playlist while a title is typed", "a,b", "a", "typed", "a,b,*Holiday",
            "a,b,Holiday,*New Playlist");
        row("delete", "a,b", "b", "delete", "a,*b", "a");
        row("rename, then another chosen", "a,b", "a", "rename", "*a,b", "*c,b");
        row("move into a folder, then another chosen", "F/,a,b", "a", "move", "F,*a,b", "F,*a,b");
    }
    void undoAndRedoGiveBackTheChoice()
    {
        QFETCH(QString, outline);
        QFETCH(QString, chosen);
        QFETCH(QString, step);
        AppFixture app;
        QVERIFY(app.show(outline));
        app.choose(chosen);
        if (step == QLatin1String("playlist") || step == QLatin1String("folder")) {
            step == QLatin1String("folder") ? app.tree().addFolder() : app.tree().addFile();
            app.tree().closePersistentEditor(app.tree().currentIndex());
        } else if (step == QLatin1String("typed")) {
            app.tree().addFile();
            auto* editor = app.tree().findChild<QLineEdit*>();
            QVERIFY(editor);
            editor->setText(QStringLiteral("Holiday"));
            app.tree().addFile();
            app.tree().closePersistentEditor(app.tree().currentIndex());
        } else if (step == QLatin1String("delete")) {
            app.dialogs.alertAnswers = {DialogPresenter::FirstButton};
            app.tree().removeItem();
            app.scheduler.advance(PlaylistOutlineView::SelectAfterRemoveDelay);
        } else if (step == QLatin1String("rename")) {
            QVERIFY(app.tree().model()->setData(app.indexOf(chosen), QStringLiteral("c")));
        } else {
            QVERIFY(app.tree().writeItems({app.indexOf(chosen)}));
            QVERIFY(app.tree().acceptDrop(treeDrag().get(), app.node(QStringLiteral("F")), -1));
        }
        app.ctx().processPendingChanges();
        if (step == QLatin1String("rename") || step == QLatin1String("move"))
            app.choose(QStringLiteral("b"));
        const auto shown = [&app] {
            app.scheduler.advance(MovController::ChangeDelay);
            const int row = app.tree().selectedRow();
            return app.coordinator().uniqueId() ==
                   (row < 0 ? QString() : app.attr(app.tree().itemAtRow(row), "uniqueId"));
        };
        app.window().undoAction()->trigger();
        QTEST(app.rows(), "afterUndo");
        QVERIFY(shown());
        app.window().redoAction()->trigger();
        QTEST(app.rows(), "afterRedo");
        QVERIFY(shown());
    }

    void moving_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("move"); // back, next (actions), or a key
        QTest::addColumn<bool>("canBack");
        QTest::addColumn<bool>("canNext");
        QTest::addColumn<QString>("expectedRows");
        const auto row = [](const char* name, const char* selected, const char* move, bool back, bool next,
                            const char* rows) {
            QTest::newRow(name) << QString(selected) << QString(move) << back << next << QString(rows);
        };
        row("next with nothing selected: first row, opened", "", "next", true, true, "*F,a,G,T");
        row("back with nothing selected: last row", "", "back", true, true, "F,G,*T");
        row("next opens the folder it lands on", "F", "next", false, true, "F,*G,b,T");
        row("back opens the folder it lands on", "T", "back", true, false, "F,*G,b,T");
        row("End", "F", "End", false, true, "F,G,*T");
        row("Page Down", "F", "PgDown", false, true, "F,G,*T");
        row("a title's first letter", "F", "T", false, true, "F,G,*T");
    }
    void moving()
    {
        QFETCH(QString, selected);
        QFETCH(QString, move);
        AppFixture app;
        QVERIFY(app.show(QStringLiteral("F/(a),G/(b),T")));
        app.selectTitle(selected);
        PlaylistOutlineView& tree = app.tree();
        tree.selectClickedRow();
        QTEST(tree.canMoveSelectedRowIndex(0), "canBack");
        QTEST(tree.canMoveSelectedRowIndex(1), "canNext");
        if (move == QLatin1String("back"))
            tree.selectBackRow();
        else if (move == QLatin1String("next"))
            tree.selectNextRow();
        else
            QTest::keyClick(&tree, QKeySequence(move)[0].key());
        QTEST(app.rows(), "expectedRows");
        // what is now selected is what the panes show
        QCOMPARE(app.coordinator().uniqueId(), app.attr(tree.itemAtRow(tree.selectedRow()), "uniqueId"));
    }

    // Up and Down step through nested open and closed folders exactly in the order the rows are shown, open
    // none, and stay at either end.
    void arrowsWalkTheRowsAsShown()
    {
        AppFixture app;
        QVERIFY(app.show(QStringLiteral("F/(a,S/(b,U/(c)),d),G/(e),H/(K/(f)),T")));
        for (const char* open : {"F", "S", "U", "H", "K"})
            app.tree().expand(app.indexOf(QLatin1String(open)));
        app.tree().collapse(app.indexOf(QStringLiteral("S"))); // U stays open inside a closed folder
        PlaylistOutlineView& tree = app.tree();
        QStringList shown;
        for (int row = 0; row < tree.numberOfRows(); ++row)
            shown << app.attr(tree.itemAtRow(row), "title");
        QCOMPARE(shown.join(QLatin1Char(',')), QStringLiteral("F,a,S,d,G,H,K,f,T"));

        const QStringList reversed(shown.rbegin(), shown.rend());
        for (const auto& [key, expected] :
             {std::pair{Qt::Key_Down, shown}, std::pair{Qt::Key_Up, reversed}}) {
            app.selectTitle(QString());
            QStringList walked;
            for (int step = 0; step <= shown.size(); ++step) {
                QCOMPARE(tree.canMoveSelectedRowIndex(key == Qt::Key_Up ? 0 : 1), step < shown.size());
                QTest::keyClick(&tree, key);
                walked << app.attr(tree.itemAtRow(tree.selectedRow()), "title");
            }
            QCOMPARE(walked, QStringList(expected) << expected.last());
        }
    }

    void handOver_data()
    {
        QTest::addColumn<QString>("path");       // click, key, right, meta
        QTest::addColumn<QString>("target");     // "" for below the rows, with nothing selected
        QTest::addColumn<bool>("targetIsShown"); // the panes already show the target's identifier
        QTest::addColumn<bool>("handedOver");
        const auto row = [](const char* name, const char* path, const char* target, bool shown, bool handed) {
            QTest::newRow(name) << QString(path) << QString(target) << shown << handed;
        };
        row("click on the playlist shown: no reload", "click", "a", true, false);
        row("click on another playlist", "click", "a", false, true);
        row("click on a folder", "click", "F", false, true);
        row("arrow onto the playlist shown: no reload", "key", "a", true, false);
        row("arrow onto the folder shown: set again", "key", "F", true, true);
        row("right-click on the playlist shown", "right", "a", true, false);
        row("right-click on the folder shown", "right", "F", true, true);
        row("meta-click is a right-click", "meta", "a", false, true);
        row("right-click on no row: nothing", "right", "", true, false);
        // the editor's Tab goes on to the next row's title
        row("tab from a title being typed", "tab", "a", false, true);
    }
    void handOver()
    {
        QFETCH(QString, path);
        QFETCH(QString, target);
        QFETCH(bool, targetIsShown);
        QFETCH(bool, handedOver);
        AppFixture app;
        // the target is the row below z, so one Down reaches it
        QVERIFY(app.show(target == QLatin1String("F") ? QStringLiteral("z,F/,a") : QStringLiteral("F/,z,a")));
        app.selectTitle(target.isEmpty() ? QString() : QStringLiteral("z"));
        app.coordinator().setUniqueId(targetIsShown ? app.uid(target) : app.uid(QStringLiteral("z")));
        QSignalSpy handed(&app.coordinator(), &MovController::uniqueIdChanged);
        QWidget* viewport = app.tree().viewport();
        const QPoint at = target.isEmpty() ? QPoint(5, viewport->height() - 5) : centreOf(app, target);

        if (path == QLatin1String("click"))
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        else if (path == QLatin1String("key"))
            QTest::keyClick(&app.tree(), Qt::Key_Down);
        else if (path == QLatin1String("tab")) {
            app.tree().editSelectedRow();
            QTest::keyClick(app.tree().indexWidget(app.indexOf(QStringLiteral("z"))), Qt::Key_Tab);
        } else
            QTest::mousePress(viewport, path == QLatin1String("right") ? Qt::RightButton : Qt::LeftButton,
                              path == QLatin1String("meta") ? Qt::MetaModifier : Qt::KeyboardModifiers(), at);

        QCOMPARE(app.tree().itemAtRow(app.tree().selectedRow()), app.node(target));
        QCOMPARE(handed.size(), handedOver ? 1 : 0);
        QCOMPARE(app.coordinator().uniqueId(), app.uid(target));
        QMenu* menu = app.tree().cmPlaylist;
        QCOMPARE(menu->isVisible(),
                 !target.isEmpty() && (path == QLatin1String("right") || path == QLatin1String("meta")));
        menu->close();
    }

    // A press of the right button, held and moved, drags nothing: not the row of the last left press.
    void aContextPressDragsNothing()
    {
        AppFixture app;
        QVERIFY(app.show(QStringLiteral("z,a")));
        QWidget* viewport = app.tree().viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, centreOf(app, QStringLiteral("z")));
        const QPoint below(5, viewport->height() - 5);
        QTest::mousePress(viewport, Qt::RightButton, {}, below);
        QMouseEvent move(QEvent::MouseMove, below + QPoint(40, -40), viewport->mapToGlobal(below),
                         Qt::NoButton, Qt::RightButton, {});
        QCoreApplication::sendEvent(viewport, &move);
        // the view's state, which Qt shows its subclasses only
        struct View : QAbstractItemView {
            static bool isDragging(const QAbstractItemView& view)
            {
                return (view.*&View::state)() == DraggingState;
            }
        };
        QVERIFY(!View::isDragging(app.tree()));
        QTest::mouseRelease(viewport, Qt::RightButton, {}, below);
    }

    void collapsingAFolderMovesTheSelectionOntoIt()
    {
        AppFixture app;
        QVERIFY(app.show(QStringLiteral("F/(a,b),G/(c),T")));
        PlaylistOutlineView& tree = app.tree();
        tree.expand(app.indexOf(QStringLiteral("F")));
        tree.expand(app.indexOf(QStringLiteral("G")));
        // a folder that does not hold the selection leaves it where it is
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, centreOf(app, QStringLiteral("c")));
        tree.collapse(app.indexOf(QStringLiteral("F")));
        QCOMPARE(app.rows(), QStringLiteral("F,G,*c,T"));
        QCOMPARE(app.coordinator().uniqueId(), app.uid(QStringLiteral("c")));

        tree.expand(app.indexOf(QStringLiteral("F")));
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, centreOf(app, QStringLiteral("b")));
        QCOMPARE(app.coordinator().uniqueId(), app.uid(QStringLiteral("b")));

        // the folder's arrow, left of its row
        const QRect folderRow = tree.visualRect(app.indexOf(QStringLiteral("F")));
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                          QPoint(folderRow.left() - tree.indentation() / 2, folderRow.center().y()));

        QCOMPARE(app.rows(), QStringLiteral("*F,G,c,T"));
        QCOMPARE(app.nib->tbArrayController().getSelectedObjects(LibrarySchema::Playlist),
                 QList<ObjectId>{app.node(QStringLiteral("F"))});
        QCOMPARE(app.coordinator().uniqueId(), app.uid(QStringLiteral("F")));
    }

    void theTreeHasTheKeyboard()
    {
        AppFixture app;
        QVERIFY(app.show(QStringLiteral("a,b")));
        PlaylistWindow& window = app.playlistWindow();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(window.focusWidget(), &app.tree());

        // Down in a window just opened goes to the next playlist
        app.selectTitle(QStringLiteral("a"));
        QTest::keyClick(window.focusWidget(), Qt::Key_Down);
        QCOMPARE(app.rows(), QStringLiteral("a,*b"));

        // after adding a playlist, whose title typing replaces (Space included: elsewhere in the window it
        // plays) and Return ends on the same row; and after either answer to removing one
        QTest::mouseClick(window.btnAdd(), Qt::LeftButton);
        QTest::keyClicks(window.focusWidget(), QStringLiteral("Match 3"));
        QTest::keyClick(window.focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!app.tree().isEditing());
        QCOMPARE(app.rows(), QStringLiteral("a,b,*Match 3"));
        QTRY_COMPARE(window.focusWidget(), &app.tree());
        for (int answer : {DialogPresenter::FirstButton + 1, DialogPresenter::FirstButton}) {
            app.dialogs.alertAnswers = {answer};
            window.btnRemove()->setFocus();
            QTest::mouseClick(window.btnRemove(), Qt::LeftButton);
            QCOMPARE(window.focusWidget(), &app.tree());
        }
        QCOMPARE(app.rows().remove(QLatin1Char('*')), QStringLiteral("a,b"));
        // the context menu reaches the tree too
        window.addFolderAction()->trigger();
        QCOMPARE(app.rows(), QStringLiteral("a,b,*New Folder"));
    }

    // The open folders and the selected row across runs; what the next start makes of a selected row it
    // finds stored otherwise
    void lastStateAcrossRuns_data()
    {
        QTest::addColumn<QVariant>("storedRow"); // found at the next start: 4 as left, null for none
        QTest::addColumn<QString>("expectedRows");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char* name, const QVariant& stored, const char* rows, const char* shown) {
            QTest::newRow(name) << stored << QString(rows) << QString(shown);
        };
        row("the row left selected", 4, "F,a,b,G,*c,H,T", "c");
        row("never stored: the first row", QVariant(), "*F,a,b,G,c,H,T", "F");
        row("nothing was selected", -1, "F,a,b,G,c,H,T", "");
    }
    void lastStateAcrossRuns()
    {
        QFETCH(QVariant, storedRow);
        QFETCH(QString, shown);
        AppFixture app;
        QVERIFY(app.show(QStringLiteral("F/(a,b),G/(c),H/(d,S/(e)),T")));
        // a folder inside a closed folder keeps what it had stored
        app.ctx().setValue(app.node(QStringLiteral("S")), "isExpand", true);
        app.tree().expand(app.indexOf(QStringLiteral("F")));
        app.tree().expand(app.indexOf(QStringLiteral("G")));
        app.tree().selectRow(4);
        QCOMPARE(app.rows(), QStringLiteral("F,a,b,G,*c,H,T"));
        QCOMPARE(app.nib->appDelegate().applicationShouldTerminate(),
                 int(Tetrapan_AppDelegate::TerminateNow));
        if (storedRow != 4) // else as this run stored it
            app.settings.setObject(storedRow, PlaylistOutlineView::LastSelectedIndexKey);
        app.restart();
        QTEST(app.rows(), "expectedRows");
        QCOMPARE(app.coordinator().uniqueId(), shown.isEmpty() ? QString() : app.uid(shown));
        QVERIFY(app.ctx().value(app.node(QStringLiteral("S")), "isExpand").toBool());
        QVERIFY(!app.ctx().value(app.node(QStringLiteral("H")), "isExpand").toBool());
    }
};

QTEST_MAIN(TestPlaylistTree)
#include "tst_playlisttree.moc"
