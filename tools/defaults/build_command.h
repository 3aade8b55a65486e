// The "build DIR" command of vorlak-assets: writes the default asset set.
#pragma once

int RunBuildCommand(int argc, char** argv);
// The arguments after "build": "[--force] DIR", or "--help". Writes the default set with
// progress on stderr, replacing DIR's files only when none of them differs from the set
// or with --force; 0 on success, 1 with one line on stderr on any failure or refusal,
// 2 when the arguments are wrong.
