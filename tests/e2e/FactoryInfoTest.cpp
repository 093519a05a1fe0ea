/*
 * Checks the factory information that the built VST3 bundle reports, read through Vst3ModuleInfo,
 * and how both that reader and HostedPlugin::load fail on a bundle that is empty or absent.
 * FactoryClass runs one case per class category: it finds the class by its category and checks its
 * name, vendor, subcategories, versions and ID. The FactoryInfo tests check the factory as a whole
 * and the exact error texts.
 */
#include "ZelkPluginTest.h"
#include "zelk-host/Vst3ModuleInfo.h"

namespace
{
    struct ClassCase
    {
        const char* category;
        // JUCE builds each class ID from a fixed prefix per class kind followed by the
        // manufacturer code and the plug-in code.
        const char* classIdPrefix;
    };

    void PrintTo (const ClassCase& c, std::ostream* os)    { *os << c.category; }

    class FactoryClass : public testing::TestWithParam<ClassCase> {};

    // Returns the first class whose category matches exactly, or null when none does, which the
    // caller turns into a fatal assertion.
    const Vst3ModuleInfo::ClassInfo* findClass (const Vst3ModuleInfo& module, const juce::String& category)
    {
        for (const auto& info : module.classes)
            if (info.category == category)
                return &info;

        return nullptr;
    }
}

TEST_P (FactoryClass, reportsTheProductThroughTheRealFactory)
{
    juce::String error;
    const auto module = Vst3ModuleInfo::read (ZelkPluginTest::bundle(), error);
    ASSERT_TRUE (module.has_value()) << error;

    const auto* info = findClass (*module, GetParam().category);
    ASSERT_NE (info, nullptr);

    EXPECT_EQ (info->name, "Zelk");
    EXPECT_EQ (info->vendor, "Vunk");
    EXPECT_EQ (info->subCategories, "Instrument|Generator|Tools");
    EXPECT_EQ (info->version, "1.0.0.1");
    EXPECT_EQ (info->sdkVersion, "VST 3.7.2");

    // A VST3 class ID is 16 bytes. Bytes 8 to 15 are read here as eight characters of text and
    // must spell the manufacturer code followed by the plug-in code.
    const juce::String manufacturerAndPlugin (reinterpret_cast<const char*> (info->classId.data()) + 8, 8);
    EXPECT_EQ (manufacturerAndPlugin, "VunkZelk");
    EXPECT_TRUE (info->getClassIdText().startsWith (GetParam().classIdPrefix)) << info->getClassIdText();
}

INSTANTIATE_TEST_SUITE_P (Classes, FactoryClass, testing::Values (
    ClassCase { "Audio Module Class", "ABCDEF019182FAEB" },
    ClassCase { "Component Controller Class", "ABCDEF011234ABCD" }));

TEST (FactoryInfo, factoryNamesTheVendorAndHoldsExactlyTheTwoClasses)
{
    juce::String error;
    const auto module = Vst3ModuleInfo::read (ZelkPluginTest::bundle(), error);
    ASSERT_TRUE (module.has_value()) << error;

    EXPECT_EQ (module->factory.vendor, "Vunk");
    EXPECT_EQ (module->classes.size(), 2u);
}

TEST (FactoryInfo, aBundleWithoutModuleIsAClearErrorForBothReaders)
{
    // getNonexistentChildFile picks a name that is not yet taken, so a bundle left over from an
    // earlier run is not reused here.
    const auto bundle = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("Empty", ".vst3", false);
    ASSERT_TRUE (bundle.getChildFile ("Contents").createDirectory());
    // The guard is armed only once the directory exists, and it removes the bundle on every later
    // exit, failed expectations included.
    const juce::ScopeGuard removeBundle { [&] { bundle.deleteRecursively(); } };

    juce::String moduleError, loadError;
    EXPECT_FALSE (Vst3ModuleInfo::read (bundle, moduleError).has_value());
    EXPECT_TRUE (moduleError.contains ("No module binary")) << moduleError;

    EXPECT_EQ (HostedPlugin::load (bundle, loadError), nullptr);
    EXPECT_TRUE (loadError.contains ("has no module for this machine")) << loadError;
}

TEST (FactoryInfo, aMissingBundleIsAClearError)
{
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-plugin.vst3");

    juce::String error;
    EXPECT_EQ (HostedPlugin::load (missing, error), nullptr);
    EXPECT_EQ (error, "No VST3 bundle at " + missing.getFullPathName());
}
