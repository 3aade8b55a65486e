// The folder the show opens its files from: the current folder unless the command
// line names another. Screenshots are not affected: they always go to the current
// folder.
#pragma once

#include <string>

void SetAssetFolder(const std::string& folder);
// Every later AssetPath is inside folder; "" (the start) is the current folder.
const std::string& AssetFolder();
// The folder set last; "" for the current folder.
std::string AssetPath(const char* fileName);
// The name to open fileName by: fileName itself while the folder is "", otherwise
// folder/fileName.
