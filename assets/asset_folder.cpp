// The asset-folder prefix of the file names the show opens.
#include "asset_folder.h"

namespace {

std::string g_assetFolder;

} // namespace

void SetAssetFolder(const std::string& folder)
{
    g_assetFolder = folder;
}

const std::string& AssetFolder()
{
    return g_assetFolder;
}

std::string AssetPath(const char* fileName)
{
    if (g_assetFolder.empty())
        return fileName;
    if (g_assetFolder.back() == '/')
        return g_assetFolder + fileName;
    return g_assetFolder + "/" + fileName;
}
