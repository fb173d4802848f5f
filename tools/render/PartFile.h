#pragma once

#include <juce_core/juce_core.h>
#include <memory>

namespace halcyne::render
{

/** A file written beside its target under a hidden ".NAME.part" name and renamed over the
    target only when complete, so a failed write never leaves a partial or clobbered file.
    The part file is removed unless replaceTarget() succeeded. */
class PartFile
{
public:
    explicit PartFile (const juce::File& target);
    ~PartFile();

    /** A stream to the part file, or nullptr if it cannot be written. */
    std::unique_ptr<juce::FileOutputStream> createOutputStream() const;

    /** Renames the finished part file over the target. Close every stream to it first. */
    bool replaceTarget();

private:
    juce::File target, part;
    bool replaced = false;

    JUCE_DECLARE_NON_COPYABLE (PartFile)
};

} // namespace halcyne::render
