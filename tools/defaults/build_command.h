// The "build DIR" command of vorlak-assets: writes the default asset set.
#pragma once

int RunBuildCommand(int argc, char** argv);
// The arguments after "build": the folder to write, or "--help". Writes the default set
// with progress on stderr; 0 on success, 1 with one line on stderr on any failure,
// 2 when the arguments are wrong.
