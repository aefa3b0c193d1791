#pragma once
// Painting the forms needs fonts, hence an application object for the whole
// test program (the offscreen platform; no window opens).
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace zq::testforms {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "zqbp_tests";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }
};

inline ::testing::Environment* const kGuiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace zq::testforms
