// The window's small parts that need no window: the error box text, the libjpeg decoder.
#include <QTest>

#include "ui/main/jpeg_picture.h"
#include "ui/main/message_boxes.h"

using sk::ui::DecodeJpeg;

class PartsTest : public QObject {
    Q_OBJECT

private slots:
    void errorBoxText_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << QByteArray("Read beyond end of file") << "Read beyond end of file.";
        QTest::newRow("digit") << QByteArray("I/O error 5") << "I/O error 5.";
        QTest::newRow("quote") << QByteArray("'12a' is not a valid integer value")
                               << "'12a' is not a valid integer value.";
        QTest::newRow("slash sorts after the stop") << QByteArray("a/") << "a/.";
        QTest::newRow("full stop") << QByteArray("Disk full.") << "Disk full.";
        QTest::newRow("hyphen sorts before") << QByteArray("x-") << "x-";
        QTest::newRow("closing parenthesis") << QByteArray("(x)") << "(x)";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("Latin-1 byte") << QByteArray("Caf\xE9") << QString::fromLatin1("Caf\xE9.");
    }
    void errorBoxText() {
        QFETCH(QByteArray, message);
        QFETCH(QString, shown);
        QCOMPARE(sk::ui::ErrorBoxText(std::string_view(message.constData(), static_cast<size_t>(message.size()))),
                 shown);
    }

    void builtInPicturesDecode() {
        const QImage title = DecodeJpeg(sk::ui::TitlePictureBytes());
        const QImage sponsor = DecodeJpeg(sk::ui::SponsorPictureBytes());
        QCOMPARE(title.size(), QSize(400, 96));
        QCOMPARE(sponsor.size(), QSize(180, 60));
        // The title picture is a dark gradient, the sponsor picture a light one: a decoder
        // that returned a blank buffer of the right size would fail here.
        QVERIFY(qGray(title.pixel(2, 2)) < 80);
        QVERIFY(qGray(sponsor.pixel(5, 5)) > 180);
    }

    void brokenBytesDecodeToNothing_data() {
        const QByteArray good = sk::ui::TitlePictureBytes();
        QByteArray badMarker = good;
        badMarker[3] = '\x00'; // the first segment marker no longer names a segment
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a JPEG") << QByteArray("GIF89a and some more bytes that are no JPEG");
        QTest::newRow("start of image only") << good.left(2);
        QTest::newRow("header only") << good.left(200);
        QTest::newRow("cut in the middle") << good.left(good.size() / 2);
        QTest::newRow("broken marker") << badMarker;
    }
    void brokenBytesDecodeToNothing() {
        QFETCH(QByteArray, bytes);
        QVERIFY(DecodeJpeg(bytes).isNull());
    }
};

QTEST_MAIN(PartsTest)
#include "parts_test.moc"
