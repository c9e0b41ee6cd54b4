// The command line as the program reads it: the paths given (links, URIs, names that are not UTF-8), and an
// export's options, with the one line that refuses them.
#include "export/ExportJob.h"
#include "platform/fileNames.h"
#include "shell/commandLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tetrapan;

class TestArguments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void localPath_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("path"); // "~" for the working folder, which holds "take:2.mp4"
        QTest::newRow("relative") << QString("clips/../a.mp4") << QString("~/a.mp4");
        QTest::newRow("file uri") << QString("file:///m/Match%203%20(cam%20%231).mkv")
                                  << QString("/m/Match 3 (cam #1).mkv");
        QTest::newRow("file uri with host") << QString("file://localhost/m/a.mp4") << QString("/m/a.mp4");
        // a file on another machine, never the file of that name on this one
        QTest::newRow("file uri of another machine") << QString("file://nas/m/a.mp4") << QString();
        QTest::newRow("remote uri") << QString("sftp://host/m/a.mp4") << QString();
        // the name would end at the NUL, naming another file
        QTest::newRow("file uri with a NUL") << QString("file:///m/a.mp4%00.txt") << QString();
        QTest::newRow("file uri not UTF-8") << QString("file:///m/caf%E9%20cr%C3%A8me.mkv")
                                            << fileNames::fromBytes("/m/caf\xe9 cr\xc3\xa8me.mkv");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("a file named like a uri") << QString("take:2.mp4") << QString("~/take:2.mp4");
    }

    void localPath()
    {
        QFETCH(QString, argument);
        QFETCH(QString, path);
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("take:2.mp4")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(commandLine::localPath(argument, folder.path()),
                 path.replace(QLatin1Char('~'), folder.path()));
    }

    // An export's options as read, the dialog's defaults for those not given; or the one line that refuses
    // them.
    void exportArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("read"); // format size range sound labels, or what the refusal names
        QTest::newRow("defaults") << QStringList{"--export", "a.mp4"} << "mp4 1280x720 whole mix none";
        QTest::newRow("all given") << QStringList{"--export",    "a.webm",  "--size", "1920x1080", "--range",
                                                  "1:05-1:35.5", "--sound", "2",      "--labels"}
                                   << "webm 1920x1080 65000-95500 pane2 labels";
        QTest::newRow("hours, seconds")
            << QStringList{"--export=a.mkv", "--range", "1:00:00-3700.25", "--sound", "none"}
            << "mkv 1280x720 3600000-3700250 none none";
        QTest::newRow("range backwards")
            << QStringList{"--export", "a.mp4", "--range", "1:35-1:05"} << "--range";
        QTest::newRow("range past a minute")
            << QStringList{"--export", "a.mp4", "--range", "1:75-2:00"} << "--range";
        QTest::newRow("range of one time") << QStringList{"--export", "a.mp4", "--range", "65"} << "--range";
        QTest::newRow("range past any movie")
            << QStringList{"--export", "a.mp4", "--range", "0-9999999999"} << "--range";
        QTest::newRow("range past counting")
            << QStringList{"--export", "a.mp4", "--range", "5-" + QString(400, u'9')} << "--range";
        QTest::newRow("range shorter than a millisecond")
            << QStringList{"--export", "a.mp4", "--range", "10-10.0004"} << "--range";
        QTest::newRow("size not WxH") << QStringList{"--export", "a.mp4", "--size", "1280"} << "--size";
        QTest::newRow("size too large") << QStringList{"--export", "a.mp4", "--size", "9000x100"} << "--size";
        QTest::newRow("size odd") << QStringList{"--export", "a.mp4", "--size", "1281x720"} << "--size";
        QTest::newRow("sound of no pane") << QStringList{"--export", "a.mp4", "--sound", "5"} << "--sound";
        QTest::newRow("no format") << QStringList{"--export", "a.avi"} << "--export";
        QTest::newRow("a new file named like a URI")
            << QStringList{"--export", "take:2.mp4"} << "mp4 1280x720 whole mix none";
        QTest::newRow("a URI of another machine")
            << QStringList{"--export", "file://far/a.mp4"} << "--export";
        QTest::newRow("an option alone") << QStringList{"--labels"} << "--export";
        QTest::newRow("with files") << QStringList{"--export", "a.mp4", "b.mp4"} << "--export";
        QTest::newRow("no file named") << QStringList{"--export"} << "export";
        // an option's value that looks like another option is the value
        QTest::newRow("a command named like an option")
            << QStringList{"--action", "--labels"} << "not an export";
        QTest::newRow("a playlist named like the export")
            << QStringList{"--playlist", "--export", "a.mp4"} << "not an export";
        QTest::newRow("a playlist named like the list")
            << QStringList{"--playlist", "--list-actions"} << "not an export";
    }

    void exportArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, read);
        QString why;
        const std::optional<commandLine::Request> request =
            commandLine::read(QStringList{QStringLiteral("tetrapan")} + arguments, &why);
        // the first look at the arguments, which picks the way the program starts, reads them as the parser
        std::vector<QByteArray> bytes{QByteArrayLiteral("tetrapan")};
        for (const QString& argument : arguments)
            bytes.push_back(argument.toUtf8());
        std::vector<const char*> argv;
        for (const QByteArray& argument : bytes)
            argv.push_back(argument.constData());
        if (request) {
            QCOMPARE(commandLine::asksForExport(int(argv.size()), argv.data()),
                     request->exporting.has_value());
            QCOMPARE(commandLine::asksForActionList(int(argv.size()), argv.data()), request->listActions);
        }
        if (read == QLatin1String("not an export")) {
            QVERIFY2(request && !request->exporting, qPrintable(why));
            return;
        }
        if (!request || !request->exporting) {
            QVERIFY2(why.contains(read) && !why.contains(QLatin1Char('\n')), qPrintable(why));
            return;
        }
        const commandLine::ExportRequest& asked = *request->exporting;
        const ExportChoices& chosen = asked.choices;
        const QString range =
            asked.rangeMs ? QStringLiteral("%1-%2").arg(asked.rangeMs->first).arg(asked.rangeMs->second)
                          : QStringLiteral("whole");
        const QString sound = chosen.sound == ExportSound::OnePane
                                  ? QStringLiteral("pane%1").arg(chosen.soundPane + 1)
                              : chosen.sound == ExportSound::None ? QStringLiteral("none")
                                                                  : QStringLiteral("mix");
        QCOMPARE(QStringLiteral("%1 %2x%3 %4 %5 %6")
                     .arg(exportExtension(chosen.format))
                     .arg(chosen.size.width())
                     .arg(chosen.size.height())
                     .arg(range, sound,
                          chosen.labels == ExportLabels::NameAndTime ? QStringLiteral("labels")
                                                                     : QStringLiteral("none")),
                 read);
        const qsizetype at = arguments.indexOf(QStringLiteral("--export"));
        const QString given = at >= 0 ? arguments.value(at + 1) : arguments.first().section(u'=', 1);
        QCOMPARE(asked.outputPath, QDir::current().absoluteFilePath(given));
    }

    // Qt reads an argument that is not UTF-8 with U+FFFD in it, which names no file
    void argumentsKeepTheirBytes()
    {
        const char* argv[] = {"tetrapan", "caf\xe9.mp4", nullptr};
        const QStringList read = commandLine::arguments({argv[0], QString::fromUtf8(argv[1])}, argv);
        QCOMPARE(fileNames::toBytes(read.at(1)), QByteArray(argv[1]));
    }
};

QTEST_GUILESS_MAIN(TestArguments)
#include "tst_arguments.moc"
