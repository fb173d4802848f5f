/*
 * Picks an unused part name in the target's own folder, hands out streams to it, and ends by
 * either moving it over the target or deleting it.
 */
#include "PartFile.h"

namespace halcyne::render
{

PartFile::PartFile (const juce::File& targetIn)
    : target (targetIn),
      part (targetIn.getParentDirectory().getNonexistentChildFile ("." + targetIn.getFileName() + ".part", "", false))
{
}

PartFile::~PartFile()
{
    // A failed move leaves replaced false, so the part file is removed then too.
    if (! replaced)
        part.deleteFile();
}

std::unique_ptr<juce::FileOutputStream> PartFile::createOutputStream() const
{
    auto stream = part.createOutputStream();

    if (stream == nullptr || stream->failedToOpen())
        return nullptr;

    return stream;
}

bool PartFile::replaceTarget()
{
    replaced = part.moveFileTo (target);
    return replaced;
}

} // namespace halcyne::render
