// The six default meshes, written as ASE text in the exporter's layout.
#pragma once

#include <string>

constexpr int kDefaultMeshCount = 6;

std::string DefaultMeshFileName(int number);
// "1.ase" ... "6.ase" for number 1 to 6.
std::string DefaultMeshText(int number);
// The whole text of mesh number (1 to 6): one GEOMOBJECT with its counts, vertex and
// face lists (edge flags, smoothing group, material id), texture vertices and faces,
// and normals for meshes 1, 3 and 5. Positions are in file units, sized so that the
// scale start-up gives the mesh (0.11 for mesh 2, 0.13 for the others) fits its scenes.
