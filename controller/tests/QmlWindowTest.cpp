// The main window as the program loads it: the maps reach the QML, the menu
// is drawn in the window and its entries reach the controller, the intro
// switch shows and stores the intro, values on the light pages are drawn
// readable, and the manage page's switches leave the tiles' pictures free.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <QHash>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSharedPointer>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "OstrelQt.h"
#include "mainQuick.h"
#include "ox_Settings.h"

namespace {

// WCAG 2 relative luminance of an sRGB colour.
double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The item's box in the window, cut by every clipping item above it.
QRect shownBox(QQuickItem* item)
{
    QRectF box = item->mapRectToScene(item->boundingRect());
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem())
        if (p->clip())
            box &= p->mapRectToScene(p->boundingRect());
    return box.toAlignedRect();
}

// The contrast of a text as drawn: the colour that fills most of its box is
// its background, the pixel that stands out most from it is its text.
double drawnContrast(const QImage& shot, const QRect& box)
{
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[shot.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(it.key(), background));
    return best;
}

class QmlWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::resetDataFolder();
        ctltest::writeJob(QStringLiteral("Alpha"));
        ctltest::writeJob(QStringLiteral("Beta"), true);
        ctltest::writeJob(QStringLiteral("Gamma"));
        ox_Settings::instance()->setShowIntro(false);
        controller.reset(new OstrelQt);
        controller->init(QStringLiteral("/usr/bin/OstrelRAW"));
        // The window shows the workbench item.
        registerQmlTypes();
        engine.reset(new QQmlApplicationEngine);
        QQmlContext* context = engine->rootContext();
        context->setContextProperty(QStringLiteral("OstrelQt"), controller.get());
        context->setContextProperty(QStringLiteral("props"), &controller->props);
        context->setContextProperty(QStringLiteral("allJobs"), &controller->allJobs);
        context->setContextProperty(QStringLiteral("allEnabledJobs"), &controller->allEnabledJobs);
        context->setContextProperty(QStringLiteral("allTargets"), &controller->allTargets);
        context->setContextProperty(QStringLiteral("allSets"), &controller->allSets);
        context->setContextProperty(QStringLiteral("allProfiles"), &controller->allProfiles);
        context->setContextProperty(QStringLiteral("currentJob"), &controller->currentJob);
        context->setContextProperty(QStringLiteral("qaPatchInfo"), &controller->qaPatchInfo);
        context->setContextProperty(QStringLiteral("qaColorPicker"), &controller->qaColorPicker);
        engine->load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
        ASSERT_EQ(engine->rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        engine.reset();
        controller.reset();
    }

    QObject* find(const char* name) const { return window->findChild<QObject*>(QLatin1String(name)); }

    // The window's content as drawn.
    QImage drawn()
    {
        QSharedPointer<QQuickItemGrabResult> grab = window->contentItem()->grabToImage();
        if (!grab)
            return QImage();
        QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
        if (!ready.wait(5000))
            return QImage();
        return grab->image().convertToFormat(QImage::Format_RGB32);
    }

    void eval(const QString& expression)
    {
        QQmlExpression e(QQmlEngine::contextForObject(window), window, expression);
        e.evaluate();
        ASSERT_FALSE(e.hasError()) << qPrintable(e.error().toString());
    }

    // Visible texts with something to show, wholly inside the window, whose
    // object name or QML type is that name.
    QList<QQuickItem*> shownTexts(const QString& name) const
    {
        QList<QQuickItem*> found;
        QList<QQuickItem*> todo = window->contentItem()->childItems();
        const QRect area(QPoint(0, 0), window->size());
        while (!todo.isEmpty()) {
            QQuickItem* item = todo.takeFirst();
            todo += item->childItems();
            const bool named = item->objectName() == name
                               || QLatin1String(item->metaObject()->className()).startsWith(name + QLatin1Char('_'));
            if (!named || !item->isVisible() || item->property("text").toString().isEmpty())
                continue;
            const QRect box = item->mapRectToScene(item->boundingRect()).toAlignedRect();
            const QRect shown = shownBox(item);
            if (area.contains(shown) && shown.width() >= box.width() - 1 && shown.height() >= box.height() - 1)
                found << item;
        }
        return found;
    }

    std::unique_ptr<OstrelQt> controller;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
};

TEST_F(QmlWindow, SizedByTheLayoutUnitsAndListingTheEnabledJobs)
{
    EXPECT_EQ(window->width(), 1200);
    EXPECT_EQ(window->height(), 800);
    EXPECT_EQ(window->title(), QStringLiteral("OstrelRAW"));
    QObject* list = find("jobsList");
    ASSERT_NE(list, nullptr);
    // The list model reads the XML asynchronously.
    for (int i = 0; i < 200 && list->property("count").toInt() < 2; ++i)
        QTest::qWait(10);
    EXPECT_EQ(list->property("count").toInt(), 2);
}

TEST_F(QmlWindow, MenuEntriesInTheWindowReachTheController)
{
    QObject* quit = find("quitMenuItem");
    QObject* intro = find("showIntroMenuItem");
    ASSERT_NE(quit, nullptr);
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(window->property("menuBar").value<QObject*>() != nullptr);

    // Show Intro: the controller asks for the opposite of the stored value,
    // the window shows the intro and stores the choice.
    QObject* introPage = find("intro");
    QObject* frontPage = find("frontPage");
    EXPECT_FALSE(introPage->property("visible").toBool());
    QMetaObject::invokeMethod(intro, "trigger");
    EXPECT_TRUE(introPage->property("visible").toBool());
    EXPECT_FALSE(frontPage->property("visible").toBool());
    EXPECT_TRUE(ox_Settings::instance()->showIntro());
    EXPECT_TRUE(intro->property("checked").toBool());

    // Start-up's message with the stored value leaves the intro again.
    emit controller->setShowIntroMessage(false);
    EXPECT_FALSE(introPage->property("visible").toBool());
    EXPECT_FALSE(ox_Settings::instance()->showIntro());

    // Quit ends the event loop.
    QSignalSpy quitting(engine.get(), &QQmlEngine::quit);
    QMetaObject::invokeMethod(quit, "trigger");
    EXPECT_EQ(quitting.count(), 1);
}

// Values in grey on the front page's job card, the manage page's tiles (the
// current job's tile darker) and a name typed into the duplicate dialog: each
// drawn with a contrast of at least 4.5:1 to what lies behind it.
TEST_F(QmlWindow, ValuesOnTheLightPagesAreReadable)
{
    QObject* list = find("jobsList");
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 200 && list->property("count").toInt() < 2; ++i)
        QTest::qWait(10);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    struct Case
    {
        const char* page;
        const char* setUp;
        const char* texts;
    };
    const Case cases[] = {
        { "front page", "Script.goFrontPage(false)", "LabelContent" },
        { "manage page", "Script.goManageJobs()", "summaryJobName" },
        { "manage page", "Script.goManageJobs()", "summaryModel" },
        { "duplicate dialog", "manageJobs.duplicateJob(\"Alpha\")", "nameInput" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.texts);
        eval(QString::fromLatin1(c.setUp));
        const bool typed = QLatin1String(c.texts) == QLatin1String("nameInput");
        if (typed) {
            // A name typed over the proposed one.
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
            for (const char key : std::string("Alpha Studio"))
                QTest::keyClick(window, key);
        }
        // List models read their XML on a thread of their own.
        QList<QQuickItem*> texts;
        for (int i = 0; i < 1000 && texts.isEmpty(); ++i) {
            QTest::qWait(10);
            texts = shownTexts(QLatin1String(c.texts));
        }
        ASSERT_FALSE(texts.isEmpty());
        if (typed) {
            ASSERT_EQ(texts.size(), 1);
            EXPECT_EQ(texts.first()->property("text").toString(), QStringLiteral("Alpha Studio"));
        }
        const QImage shot = drawn();
        ASSERT_FALSE(shot.isNull());
        for (QQuickItem* text : texts) {
            SCOPED_TRACE(text->property("text").toString().toStdString());
            EXPECT_GE(drawnContrast(shot, shownBox(text)), 4.5);
        }
    }
}

// On the manage page each tile's on/off switch leaves its picture free, and
// the picture, the switch and the texts below stay within the tile.
TEST_F(QmlWindow, TileSwitchLeavesThePictureFree)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    eval(QStringLiteral("Script.goManageJobs()"));
    QList<QQuickItem*> switches;
    for (int i = 0; i < 1000 && switches.size() < 3; ++i) {
        QTest::qWait(10);
        switches.clear();
        QList<QQuickItem*> todo = window->contentItem()->childItems();
        while (!todo.isEmpty()) {
            QQuickItem* item = todo.takeFirst();
            todo += item->childItems();
            if (item->objectName() == QLatin1String("jobEnabledToggle") && item->isVisible())
                switches << item;
        }
    }
    ASSERT_EQ(switches.size(), 3);
    for (QQuickItem* toggle : switches) {
        QQuickItem* tile = toggle->parentItem();
        ASSERT_NE(tile, nullptr);
        SCOPED_TRACE(tile->property("jobName").toString().toStdString());
        const QRectF tileBox = tile->mapRectToScene(tile->boundingRect());
        const QRectF toggleBox = toggle->mapRectToScene(toggle->boundingRect());
        QList<QQuickItem*> parts;
        QList<QQuickItem*> todo = tile->childItems();
        while (!todo.isEmpty()) {
            QQuickItem* item = todo.takeFirst();
            todo += item->childItems();
            if (item->isVisible() && (item->objectName() == QLatin1String("targetPicture")
                                      || item->objectName() == QLatin1String("summaryJobName")
                                      || item->objectName() == QLatin1String("summaryModel")))
                parts << item;
        }
        ASSERT_EQ(parts.size(), 3);
        EXPECT_TRUE(tileBox.contains(toggleBox));
        for (QQuickItem* part : parts) {
            SCOPED_TRACE(part->objectName().toStdString());
            const QRectF box = part->mapRectToScene(part->boundingRect());
            EXPECT_TRUE(tileBox.contains(box)) << box.y() << "+" << box.height() << " in " << tileBox.y() << "+" << tileBox.height();
            EXPECT_FALSE(box.intersects(toggleBox));
        }
    }
}

} // namespace
