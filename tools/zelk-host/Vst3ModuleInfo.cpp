/*
 * Reads a VST3 module's self-description by loading its shared library directly. read locates the
 * binary and OpenModule loads it, calls ModuleEntry and fetches the factory. The factory's info
 * and each class's info are then copied into plain strings. OpenModule's destructor releases the
 * factory and exits the module once read returns.
 */
#include "Vst3ModuleInfo.h"
#include <dlfcn.h>
#include <sys/utsname.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant", "-Wconversion",
                                     "-Wsign-conversion", "-Wnon-virtual-dtor", "-Wextra-semi")
#include <pluginterfaces/base/ipluginbase.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace
{
    using ModuleEntryFunction = bool (PLUGIN_API*) (void*);
    using ModuleExitFunction = bool (PLUGIN_API*)();
    using GetFactoryFunction = Steinberg::IPluginFactory* (PLUGIN_API*)();

    // Fixed-size fields need not end with a zero byte; strnlen stops at the array's size, so the
    // read stays inside the field.
    template <size_t size>
    juce::String fromFixedText (const Steinberg::char8 (&text)[size])
    {
        return juce::String::fromUTF8 (text, (int) strnlen (text, size));
    }

    /** Holds the module entered (ModuleEntry/ModuleExit, as the VST3 SDK asks of Linux hosts)
        and the factory referenced while it is read. */
    class OpenModule
    {
    public:
        bool open (const juce::File& binary, juce::String& error)
        {
            if (! library.open (binary.getFullPathName()))
            {
                error = "Cannot load " + binary.getFullPathName() + ": " + juce::String (dlerror());
                return false;
            }

            // ModuleEntry is optional here: a module without it is still read, and entered stays
            // false so ModuleExit is not called later.
            if (auto* entry = (ModuleEntryFunction) library.getFunction ("ModuleEntry"))
            {
                if (! entry (library.getNativeHandle()))
                {
                    error = "ModuleEntry of " + binary.getFullPathName() + " failed";
                    return false;
                }

                entered = true;
            }

            // A missing GetPluginFactory and a null factory end in the same error.
            auto* getFactory = (GetFactoryFunction) library.getFunction ("GetPluginFactory");
            factory = getFactory != nullptr ? getFactory() : nullptr;

            if (factory == nullptr)
            {
                error = binary.getFullPathName() + " has no VST3 plug-in factory";
                return false;
            }

            return true;
        }

        // The factory reference is dropped and ModuleExit runs in this body, before the library
        // member closes the binary, so both calls reach loaded code.
        ~OpenModule()
        {
            if (factory != nullptr)
                factory->release();

            if (entered)
                if (auto* exit = (ModuleExitFunction) library.getFunction ("ModuleExit"))
                    exit();
        }

        Steinberg::IPluginFactory* factory = nullptr;

    private:
        juce::DynamicLibrary library;
        bool entered = false;
    };

    /** The fields that both versions of a factory's class info hold. */
    template <typename Info>
    Vst3ModuleInfo::ClassInfo readClass (const Info& info)
    {
        Vst3ModuleInfo::ClassInfo result;
        std::memcpy (result.classId.data(), info.cid, result.classId.size());
        result.category = fromFixedText (info.category);
        result.name = fromFixedText (info.name);
        return result;
    }

    Vst3ModuleInfo::ClassInfo readClass2 (const Steinberg::PClassInfo2& info)
    {
        auto result = readClass (info);
        result.subCategories = fromFixedText (info.subCategories);
        result.vendor = fromFixedText (info.vendor);
        result.version = fromFixedText (info.version);
        result.sdkVersion = fromFixedText (info.sdkVersion);
        return result;
    }
}

juce::String Vst3ModuleInfo::ClassInfo::getClassIdText() const
{
    // Group size 0 puts no separators between bytes: bytes 0x0a, 0xff, ... give "0AFF...".
    return juce::String::toHexString (classId.data(), (int) classId.size(), 0).toUpperCase();
}

juce::File Vst3ModuleInfo::findModuleBinary (const juce::File& bundle)
{
    utsname machine {};
    // The machine name picks the architecture directory, with x86_64 when uname fails:
    // /p/Name.vst3 on aarch64 gives /p/Name.vst3/Contents/aarch64-linux/Name.so.
    const juce::String machineName = uname (&machine) == 0 ? machine.machine : "x86_64";

    return bundle.getChildFile ("Contents")
                 .getChildFile (machineName + "-linux")
                 .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

std::optional<Vst3ModuleInfo> Vst3ModuleInfo::read (const juce::File& bundle, juce::String& error)
{
    const auto binary = findModuleBinary (bundle);

    if (! binary.existsAsFile())
    {
        error = "No module binary at " + binary.getFullPathName();
        return std::nullopt;
    }

    // Declared here so its destructor, which releases the factory and exits the module, runs only
    // after every read below.
    OpenModule module;

    if (! module.open (binary, error))
        return std::nullopt;

    Vst3ModuleInfo result;
    Steinberg::PFactoryInfo factoryInfo;

    // When getFactoryInfo fails, factory keeps its defaults: empty texts and flags 0.
    if (module.factory->getFactoryInfo (&factoryInfo) == Steinberg::kResultOk)
        result.factory = { fromFixedText (factoryInfo.vendor), fromFixedText (factoryInfo.url),
                           fromFixedText (factoryInfo.email), factoryInfo.flags };

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // factory2 stays null when the factory lacks IPluginFactory2; when present it carries a
    // reference, released below.
    module.factory->queryInterface (Steinberg::IPluginFactory2::iid, (void**) &factory2);

    for (Steinberg::int32 i = 0; i < module.factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo2 info2;
        Steinberg::PClassInfo info;

        // PClassInfo2 is tried first, then PClassInfo, whose classes keep empty subcategories,
        // vendor and versions. A class where both fail is skipped, so classes can be shorter than
        // countClasses().
        if (factory2 != nullptr && factory2->getClassInfo2 (i, &info2) == Steinberg::kResultOk)
            result.classes.push_back (readClass2 (info2));
        else if (module.factory->getClassInfo (i, &info) == Steinberg::kResultOk)
            result.classes.push_back (readClass (info));
    }

    if (factory2 != nullptr)
        factory2->release();

    return result;
}
