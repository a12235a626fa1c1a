// The application object in a process without a QApplication: it makes one, owns the
// library's windows and start-up objects, destroys them in creation order, and leaves no
// QApplication behind.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "platform/widgets/application.h"

using namespace vorne::ui;

namespace {

TEST(ApplicationTest, OwnsWindowsAndTheQApplicationItMade)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    QStringList destroyed;
    QPointer<QWidget> released;
    {
        Application app;
        EXPECT_TRUE(app.ownsQApplication());
        ASSERT_NE(qobject_cast<QApplication *>(QCoreApplication::instance()), nullptr);

        for (const char *name : {"F_PesquisaGlobal", "F_PesquisaGlobal2", "F_Erro", "DataModule_Library"}) {
            QObject *o = QString::fromLatin1(name).startsWith(QLatin1String("F_"))
                             ? static_cast<QObject *>(new QWidget)
                             : new QObject;
            o->setObjectName(QString::fromLatin1(name));
            QObject::connect(o, &QObject::destroyed, [&destroyed, n = o->objectName()] { destroyed << n; });
            app.own(o);
        }
        released = app.own(new QWidget);
        released->setObjectName(QStringLiteral("released"));
        QObject::connect(released, &QObject::destroyed, [&destroyed] { destroyed << QStringLiteral("released"); });
        app.release(released);
        EXPECT_TRUE(released.isNull());

        // An owned object destroyed elsewhere is simply forgotten.
        auto *early = app.own(new QObject);
        delete early;
        EXPECT_EQ(app.ownedObjects().size(), 4);

        EXPECT_EQ(app.handle(), nullptr);
        QWidget *handle = app.createHandle();
        EXPECT_EQ(app.createHandle(), handle);
        EXPECT_FALSE(handle->isVisible());
    }
    EXPECT_EQ(destroyed, (QStringList{QStringLiteral("released"), QStringLiteral("F_PesquisaGlobal"),
                                      QStringLiteral("F_PesquisaGlobal2"), QStringLiteral("F_Erro"),
                                      QStringLiteral("DataModule_Library")}));
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(Application::instance(), nullptr);

    // A second life in the same process works (load, unload, load again).
    Application again;
    EXPECT_TRUE(again.ownsQApplication());
}

} // namespace
