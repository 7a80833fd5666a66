#include "platform/Module.h"

#include <gtest/gtest.h>

#include <string>

// Modules are found through the run path of the executable that loads them: the tests', like the
// program's, leads to the folder of the built program, where the package reader lies.
TEST(ModuleTest, FindsASymbolOfAModuleBesideTheProgram)
{
    QString error;
    void* unpack = platform::ModuleSymbol("lexibell-package", "LexibellUnpackCollection", &error);
    ASSERT_NE(unpack, nullptr) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    // Loaded once: the same function again.
    EXPECT_EQ(platform::ModuleSymbol("lexibell-package", "LexibellUnpackCollection"), unpack);
}

struct MissingCase {
    const char* module;
    const char* symbol;
    const char* named; // what the reason must name
};

class ModuleMissingTest : public testing::TestWithParam<MissingCase> { };

TEST_P(ModuleMissingTest, SaysWhy)
{
    QString error;
    EXPECT_EQ(platform::ModuleSymbol(GetParam().module, GetParam().symbol, &error), nullptr);
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().named))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, ModuleMissingTest,
    testing::Values(MissingCase { "lexibell-nonesuch", "LexibellUnpackCollection", "liblexibell-nonesuch.so" },
        MissingCase { "lexibell-package", "NoSuchFunction", "NoSuchFunction" }));
