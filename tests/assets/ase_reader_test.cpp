// Tests of the ASE mesh reader: record formats, coordinate frame, texture coordinates
// moved onto vertices, counts, and malformed files that must load safely or fail.
#include "assets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fixture for the tests that read from memory: it owns one mesh, which Load fills and TearDown
// frees. A test can therefore call Load many times and return early from a failed assertion
// without freeing anything itself.
class AseReader : public testing::Test {
protected:
    // Also runs after a failed ASSERT, and after tests that never loaded, where it gets the zeroed
    // mesh.
    void TearDown() override { FreeMesh(&mesh); }

    int Load(const std::string& text, float scale = 1.0f)
    {
        // A second Load in one test would otherwise drop the arrays of the first. On the first
        // call the mesh is still all zero.
        FreeMesh(&mesh);
        // The text goes in by pointer and length, so its end is text.size() and a cut-off record
        // ends exactly there.
        return LoadAseMeshFromMemory(text.data(), text.size(), &mesh, scale);
    }

    // Every array the display-list compile reads exists, and every face corner lies
    // inside the vertex array.
    void ExpectDrawable()
    {
        // A failed ASSERT returns from this helper, not from the test that called it. The null
        // checks come first because the loop below reads through these pointers.
        ASSERT_NE(mesh.vertices, nullptr);
        ASSERT_NE(mesh.texCoords, nullptr);
        ASSERT_NE(mesh.faces, nullptr);
        // Ties pointer and flag together in both directions: an array without the flag fails just
        // as the flag without an array does.
        EXPECT_EQ(mesh.normals != nullptr, mesh.hasNormals == 1);
        for (int32_t i = 0; i < mesh.faceCount; ++i) {
            // Compared as unsigned, so a corner of -1 that slipped into the array would show up as
            // 4294967295 and fail here.
            EXPECT_LT(mesh.faces[i].a, static_cast<uint32_t>(mesh.vertexCount)) << "face " << i;
            EXPECT_LT(mesh.faces[i].b, static_cast<uint32_t>(mesh.vertexCount)) << "face " << i;
            EXPECT_LT(mesh.faces[i].c, static_cast<uint32_t>(mesh.vertexCount)) << "face " << i;
        }
    }

    // Must start zeroed: both Load and TearDown hand it to FreeMesh, possibly before anything was
    // read.
    Mesh mesh = {};
};

// A small mesh in the exporter's layout: four vertices, two faces, six texture
// vertices; texture faces name them per face corner.
const char* const kQuadMesh =
    "*3DSMAX_ASCIIEXPORT\t200\n"
    "*GEOMOBJECT {\n"
    "\t*MESH {\n"
    "\t\t*MESH_NUMVERTEX 4\n"
    "\t\t*MESH_NUMFACES 2\n"
    "\t\t*MESH_VERTEX_LIST {\n"
    "\t\t\t*MESH_VERTEX    0\t-1.0000\t-1.0000\t0.0000\n"
    "\t\t\t*MESH_VERTEX    1\t1.0000\t-1.0000\t0.0000\n"
    "\t\t\t*MESH_VERTEX    2\t1.0000\t1.0000\t0.0000\n"
    "\t\t\t*MESH_VERTEX    3\t-1.0000\t1.0000\t2.5000\n"
    "\t\t}\n"
    "\t\t*MESH_FACE_LIST {\n"
    "\t\t\t*MESH_FACE    0:    A:    0 B:    1 C:    2 AB:    1 BC:    1 CA:    0"
    "\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\n"
    "\t\t\t*MESH_FACE    1:    A:    2 B:    3 C:    0 AB:    1 BC:    1 CA:    0"
    "\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\n"
    "\t\t}\n"
    "\t\t*MESH_NUMTVERTEX 6\n"
    "\t\t*MESH_TVERTLIST {\n"
    "\t\t\t*MESH_TVERT 0\t0.0000\t0.0000\t0.0000\n"
    "\t\t\t*MESH_TVERT 1\t1.0000\t0.0000\t0.0000\n"
    "\t\t\t*MESH_TVERT 2\t1.0000\t1.0000\t0.0000\n"
    "\t\t\t*MESH_TVERT 3\t0.5000\t0.5000\t0.0000\n"
    "\t\t\t*MESH_TVERT 4\t0.0000\t1.0000\t0.0000\n"
    "\t\t\t*MESH_TVERT 5\t0.2500\t0.7500\t0.0000\n"
    "\t\t}\n"
    "\t\t*MESH_NUMTVFACES 2\n"
    "\t\t*MESH_TFACELIST {\n"
    "\t\t\t*MESH_TFACE 0\t0\t1\t2\n"
    "\t\t\t*MESH_TFACE 1\t3\t4\t5\n"
    "\t\t}\n"
    "\t}\n"
    "}\n";

TEST_F(AseReader, ReadsTheExporterLayout)
{
    // The fixture's default scale of 1 keeps the coordinates as written, so they can be compared
    // exactly.
    ASSERT_EQ(Load(kQuadMesh), 1);
    EXPECT_EQ(mesh.vertexCount, 4);
    EXPECT_EQ(mesh.faceCount, 2);
    EXPECT_EQ(mesh.texVertexCount, 6);
    EXPECT_EQ(mesh.texFaceCount, 2);
    // The text has no *MESH_NORMALS, so the flag stays 0 and no array is made.
    EXPECT_EQ(mesh.hasNormals, 0);
    EXPECT_EQ(mesh.normals, nullptr);
    ExpectDrawable();
    EXPECT_EQ(mesh.faces[0].a, 0u);
    EXPECT_EQ(mesh.faces[0].b, 1u);
    EXPECT_EQ(mesh.faces[0].c, 2u);
    EXPECT_EQ(mesh.faces[1].a, 2u);
    EXPECT_EQ(mesh.faces[1].b, 3u);
    EXPECT_EQ(mesh.faces[1].c, 0u);
    // File (X, Y, Z) = (-1, 1, 2.5) becomes (X, Z, -Y).
    EXPECT_EQ(mesh.vertices[3].x, -1.0f);
    EXPECT_EQ(mesh.vertices[3].y, 2.5f);
    EXPECT_EQ(mesh.vertices[3].z, -1.0f);
}

TEST_F(AseReader, HighestFaceAndLastCornerSetTheTexCoords)
{
    ASSERT_EQ(Load(kQuadMesh), 1);
    // Vertex 2 is corner c of face 0 (texture vertex 2) and corner a of face 1
    // (texture vertex 3): face 1 wins. Vertex 0: face 1's corner c, texture vertex 5.
    EXPECT_EQ(mesh.texCoords[2].u, 0.5f);
    EXPECT_EQ(mesh.texCoords[2].v, 0.5f);
    EXPECT_EQ(mesh.texCoords[0].u, 0.25f);
    EXPECT_EQ(mesh.texCoords[0].v, 0.75f);
    // Vertices 1 and 3 belong to one face each, so nothing competes for them: vertex 1 takes
    // texture vertex 1 (1, 0) from face 0, vertex 3 takes texture vertex 4 (0, 1) from face 1.
    EXPECT_EQ(mesh.texCoords[1].u, 1.0f);
    EXPECT_EQ(mesh.texCoords[1].v, 0.0f);
    EXPECT_EQ(mesh.texCoords[3].u, 0.0f);
    EXPECT_EQ(mesh.texCoords[3].v, 1.0f);
}

TEST_F(AseReader, ScaleIsAProductOfFloats)
{
    // The record stands alone, without the enclosing blocks, and names index 3 although 0 to 2 are
    // never given: records are placed by their own index.
    ASSERT_EQ(Load("*MESH_NUMVERTEX 4\n*MESH_VERTEX 3 1.0 2.0 3.0\n", 0.13f), 1);
    EXPECT_EQ(mesh.vertices[3].x, 0.12999999523162842f);
    EXPECT_EQ(mesh.vertices[3].y, 0.38999998569488525f);
    // File Y, 2.0, ends up last and negated: -(2.0 * 0.13) in float precision.
    EXPECT_EQ(mesh.vertices[3].z, -0.25999999046325684f);
    EXPECT_EQ(mesh.vertices[3].y, 3.0f * 0.13f);
}

// Coordinates are the floats strtof gives for the same text, in every written form,
// including values next to a tie between two floats.
TEST_F(AseReader, NumbersRoundAsStrtof)
{
    // Edge forms: 16777217 and 8388608.5 lie halfway between two floats, as does
    // 1.000000059604644775390625; 1e39 overflows to infinity and -1e-50 underflows to zero. For
    // "0x" and "0xg" strtof takes just the leading 0.
    std::vector<std::string> numbers = {"0", "-0.0000", "+1.5", "1.", ".25", "-.75", "16777216",
                                        "16777217", "0.1", "3.4028235e38", "1e39", "-1e-50",
                                        "1.17549435e-38", "2.5E+3", "inf", "-nan", "0x10", "-0x1.8p3", "0x", "0xg",
                                        "123456789012345678901234567890.5", "0.00000000001",
                                        "1.0000000596046447753906250", "8388608.5",
                                        "0.30000001192092896"};
    // The fixed seed makes each run test the same numbers. The generator relies on unsigned
    // arithmetic wrapping at 32 bits.
    uint32_t state = 2024;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int i = 0; i < 20000; ++i) {
        // 0 to 10 digits after the point; with 0 the point is left out too.
        const int fraction = static_cast<int>(next() % 11);
        // Every third number may reach 16999999, past 16777216, where floats no longer hold every
        // whole number. The others stay below 2000, which leaves more of the float's precision to
        // the fraction.
        const uint32_t whole = next() % (i % 3 == 0 ? 17000000u : 2000u);
        std::string text = std::to_string(whole);
        if (fraction > 0) {
            text += '.';
            for (int k = 0; k < fraction; ++k)
                text += static_cast<char>('0' + next() % 10);
        }
        numbers.push_back((next() & 1 ? "-" : "") + text);
    }
    // The count has to cover all records, since one whose index is outside it is skipped: 25 fixed
    // numbers and 20000 generated ones make 20025.
    std::string ase = "*MESH_NUMVERTEX " + std::to_string(numbers.size()) + "\n";
    for (size_t i = 0; i < numbers.size(); ++i)
        ase += "*MESH_VERTEX " + std::to_string(i) + " " + numbers[i] + " 0 0\n";
    ASSERT_EQ(Load(ase), 1);
    for (size_t i = 0; i < numbers.size(); ++i) {
        // The number under test is written as file X, the one coordinate that is neither moved nor
        // negated, and the scale is 1, so strtof's result can be compared directly.
        float expected = std::strtof(numbers[i].c_str(), nullptr);
        // NaN is unequal even to itself, so it needs its own check. The equality below accepts 0
        // for -0, so the sign of a zero is not tested.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(mesh.vertices[i].x)) << numbers[i];
        else
            EXPECT_EQ(mesh.vertices[i].x, expected) << numbers[i];
    }
}

TEST_F(AseReader, NormalsTurnLikePositionsAndAreNotScaled)
{
    // The scale of 0.5 would turn the length-1 normal into one of 0.5 if it were applied. The
    // second record's index 5 is past the single vertex and must be passed over.
    ASSERT_EQ(Load("*MESH_NUMVERTEX 1\n*MESH_NORMALS {\n*MESH_VERTEXNORMAL 0 0.0 1.0 0.0\n"
                   "*MESH_VERTEXNORMAL 5 1.0 1.0 1.0\n}\n",
                   0.5f),
              1);
    EXPECT_EQ(mesh.hasNormals, 1);
    ASSERT_NE(mesh.normals, nullptr);
    EXPECT_EQ(mesh.normals[0].x, 0.0f);
    EXPECT_EQ(mesh.normals[0].y, 0.0f);
    // File (0, 1, 0) becomes (0, 0, -1), the same turn as for positions.
    EXPECT_EQ(mesh.normals[0].z, -1.0f);
}

TEST_F(AseReader, TrailingTexVertexNumberDoesNotDisturbTheNextRecord)
{
    // Each texture vertex record has a third number after the two checked here. Were it left to
    // confuse the reader, record 4, directly after record 5, would be lost or misread. The texture
    // face 5 4 5 then gives vertices 0 and 2 the same coordinates.
    ASSERT_EQ(Load("*MESH_NUMVERTEX 3\n*MESH_NUMFACES 1\n*MESH_NUMTVERTEX 6\n"
                   "*MESH_FACE 0: A: 0 B: 1 C: 2\n"
                   "*MESH_TVERT 5 0.25 0.75 0.0\n*MESH_TVERT 4 0.5 0.125 0.0\n"
                   "*MESH_TFACE 0 5 4 5\n"),
              1);
    EXPECT_EQ(mesh.texCoords[0].u, 0.25f);
    EXPECT_EQ(mesh.texCoords[0].v, 0.75f);
    EXPECT_EQ(mesh.texCoords[1].u, 0.5f);
    EXPECT_EQ(mesh.texCoords[1].v, 0.125f);
    EXPECT_EQ(mesh.texCoords[2].v, 0.75f);
}

TEST_F(AseReader, FaceLineRestIsSkippedAndTheNextLineRead)
{
    // The second line has a *MESH_SMOOTHING with no value, so the rest of a face line cannot be
    // parsed as keyword and number pairs; it has to be dropped up to the line end.
    ASSERT_EQ(Load("*MESH_NUMVERTEX 8\n*MESH_NUMFACES 4\n"
                   "*MESH_FACE    2:    A:    4 B:    5 C:    6 AB:    1 BC:    1 CA:    0"
                   "\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\n"
                   "*MESH_FACE 3: A: 7 B: 6 C: 5 AB: 0 BC: 0 CA: 1 *MESH_SMOOTHING  *MESH_MTLID 2\n"),
              1);
    EXPECT_EQ(mesh.faces[2].a, 4u);
    EXPECT_EQ(mesh.faces[2].b, 5u);
    EXPECT_EQ(mesh.faces[2].c, 6u);
    // Face 3 is right only if skipping the rest of face 2's line stopped at its end and did not
    // swallow the next line.
    EXPECT_EQ(mesh.faces[3].a, 7u);
    EXPECT_EQ(mesh.faces[3].c, 5u);
}

TEST_F(AseReader, FaceWithoutColonAfterItsIndexIsStillRead)
{
    // Tabs stand in for the spaces and the lines end in CRLF. With no colon, the reader must not
    // take "A:" for part of the index and shift the corners by one.
    ASSERT_EQ(Load("*MESH_NUMVERTEX 8\r\n*MESH_NUMFACES 2\r\n"
                   "*MESH_FACE\t1\tA:\t7\tB:\t3\tC:\t2\tAB:\t1\r\n"),
              1);
    EXPECT_EQ(mesh.faces[1].a, 7u);
    EXPECT_EQ(mesh.faces[1].b, 3u);
    EXPECT_EQ(mesh.faces[1].c, 2u);
}

TEST_F(AseReader, TexFaceRecordSelectsTexVertices)
{
    // The texture face's own index, 2, pairs it with face 2, though it is the first such record in
    // the text. Faces 0 and 1 have no records at all.
    ASSERT_EQ(Load("*MESH_NUMVERTEX 3\n*MESH_NUMFACES 3\n*MESH_NUMTVERTEX 10\n"
                   "*MESH_FACE 2: A: 0 B: 1 C: 2\n"
                   "*MESH_TVERT 7 0.1 0.2 0\n*MESH_TVERT 8 0.3 0.4 0\n*MESH_TVERT 9 0.5 0.6 0\n"
                   "*MESH_TFACE 2 7 8 9\n"),
              1);
    EXPECT_EQ(mesh.texCoords[0].u, 0.1f);
    EXPECT_EQ(mesh.texCoords[1].v, 0.4f);
    EXPECT_EQ(mesh.texCoords[2].u, 0.5f);
    EXPECT_EQ(mesh.texCoords[2].v, 0.6f);
}

TEST_F(AseReader, LaterFaceWinsASharedVertex)
{
    // Vertex 10 is shared by face 4 (texture vertex 20) and face 9 (texture vertex 31). Face 9's
    // texture face comes first in the text and still wins, so the face index decides, not the
    // order of the records.
    std::string text = "*MESH_NUMVERTEX 11\n*MESH_NUMFACES 10\n*MESH_NUMTVERTEX 32\n"
                       "*MESH_FACE 4: A: 10 B: 1 C: 2\n*MESH_FACE 9: A: 3 B: 10 C: 4\n"
                       "*MESH_TVERT 20 0.2 0.2 0\n*MESH_TVERT 31 0.9 0.8 0\n"
                       "*MESH_TFACE 9 0 31 0\n*MESH_TFACE 4 20 0 0\n";
    ASSERT_EQ(Load(text), 1);
    EXPECT_EQ(mesh.texCoords[10].u, 0.9f);
    EXPECT_EQ(mesh.texCoords[10].v, 0.8f);
}

TEST_F(AseReader, RepeatedCountKeepsTheLastValue)
{
    // Index 4 lies outside the first count of 2 and inside the second of 5, so the vertex is kept
    // only if the later count applies to the array as well.
    ASSERT_EQ(Load("*MESH_NUMVERTEX 2\n*MESH_NUMVERTEX 5\n*MESH_VERTEX 4 1 2 3\n"), 1);
    EXPECT_EQ(mesh.vertexCount, 5);
    EXPECT_EQ(mesh.vertices[4].x, 1.0f);
}

TEST_F(AseReader, KeywordsMatchWholeTokensOnly)
{
    // Three near misses: a longer count keyword, a lower-case one and a longer vertex keyword.
    // Matching by prefix or ignoring case would give 9 or 7 vertices, or put 5 into vertex 0.
    ASSERT_EQ(Load("*MESH_NUMVERTEX 2\n*MESH_NUMVERTEXES 9\n*mesh_numvertex 7\n"
                   "*MESH_VERTEXX 0 5 5 5\n*MESH_VERTEX 1 1 1 1\n"),
              1);
    EXPECT_EQ(mesh.vertexCount, 2);
    // Zero also shows that a vertex without a record is cleared, not left uninitialised.
    EXPECT_EQ(mesh.vertices[0].x, 0.0f);
    EXPECT_EQ(mesh.vertices[1].x, 1.0f);
}

TEST_F(AseReader, CrlfLineEndsReadAsLf)
{
    std::string crlf;
    for (const char* c = kQuadMesh; *c; ++c) {
        if (*c == '\n')
            crlf += '\r';
        crlf += *c;
    }
    // A second mesh beside the fixture's, because both results must exist at once to be compared.
    // The fixture does not know it, so it is freed at the end of the test.
    Mesh lf = {};
    ASSERT_EQ(LoadAseMeshFromMemory(kQuadMesh, std::char_traits<char>::length(kQuadMesh), &lf,
                                    1.0f),
              1);
    ASSERT_EQ(Load(crlf), 1);
    EXPECT_EQ(mesh.vertexCount, lf.vertexCount);
    for (int i = 0; i < lf.vertexCount; ++i) {
        EXPECT_EQ(mesh.vertices[i].y, lf.vertices[i].y);
        EXPECT_EQ(mesh.texCoords[i].u, lf.texCoords[i].u);
    }
    EXPECT_EQ(mesh.faces[1].b, lf.faces[1].b);
    FreeMesh(&lf);
}

// A line longer than one line read is discarded in pieces: what follows the first 254
// characters is read as tokens again.
TEST_F(AseReader, LongLineRemainderIsReadAsTokens)
{
    // The record starts 9 + 250 + 4 = 263 characters into the line, past the 254 that are
    // discarded in one go, so it is read as if it stood on its own line.
    std::string line = "*COMMENT " + std::string(250, 'x') + "    *MESH_VERTEX 0 4 5 6";
    ASSERT_EQ(Load("*MESH_NUMVERTEX 2\n" + line + "\n*MESH_VERTEX 1 1 1 1\n"), 1);
    EXPECT_EQ(mesh.vertices[0].x, 4.0f);
    EXPECT_EQ(mesh.vertices[1].x, 1.0f);
    // Here the record starts at 213 and the line ends at 233, within one read, so the comment
    // takes the record with it.
    std::string shortLine = "*COMMENT " + std::string(200, 'x') + "    *MESH_VERTEX 0 4 5 6";
    ASSERT_EQ(Load("*MESH_NUMVERTEX 2\n" + shortLine + "\n"), 1);
    EXPECT_EQ(mesh.vertices[0].x, 0.0f);
}

TEST_F(AseReader, OverlongTokenIsSkippedWithTheRestOfItsLine)
{
    // The token is 312 characters long and begins with a real keyword. Cutting it to a buffer's
    // length must not let it pass for *MESH_VERTEX and store the 7s.
    std::string token = "*MESH_VERTEX" + std::string(300, '0');
    ASSERT_EQ(Load("*MESH_NUMVERTEX 2\n" + token + " 0 7 7 7\n*MESH_VERTEX 1 1 2 3\n"), 1);
    EXPECT_EQ(mesh.vertices[0].x, 0.0f);
    EXPECT_EQ(mesh.vertices[1].x, 1.0f);
}

TEST_F(AseReader, MismatchKeepsWhatWasReadBeforeIt)
{
    // X and Y are stored as they are read; "oops" stops the record before Z, which stays 0. The
    // load as a whole still succeeds.
    ASSERT_EQ(Load("*MESH_NUMVERTEX 1\n*MESH_VERTEX 0 1.5 2.5 oops\n"), 1);
    EXPECT_EQ(mesh.vertices[0].x, 1.5f);
    EXPECT_EQ(mesh.vertices[0].z, -2.5f);
    EXPECT_EQ(mesh.vertices[0].y, 0.0f);
}

TEST_F(AseReader, RecordsOutsideTheirCountsAreSkipped)
{
    // For faces 0 and 1 a valid record comes first and a bad one second, so a bad record that was
    // stored, even in part, would overwrite the good values checked below. Indices equal to the
    // count and below zero are both tried.
    ASSERT_EQ(Load("*MESH_NUMVERTEX 2\n*MESH_NUMFACES 2\n*MESH_NUMTVERTEX 1\n"
                   "*MESH_VERTEX 2 9 9 9\n*MESH_VERTEX -1 9 9 9\n*MESH_VERTEX 1 1 1 1\n"
                   "*MESH_FACE 2: A: 0 B: 1 C: 1\n"
                   "*MESH_FACE 0: A: 0 B: 1 C: 1\n*MESH_FACE 0: A: 0 B: 2 C: 1\n"
                   "*MESH_FACE 1: A: 1 B: 0 C: 1\n*MESH_FACE 1: A: 1 B: 0 C: -1\n"
                   "*MESH_TVERT 1 0.5 0.5 0\n*MESH_TVERT 0 0.25 0.25 0\n"
                   "*MESH_TFACE 0 0 0 0\n*MESH_TFACE 1 0 1 0\n*MESH_TFACE 5 0 0 0\n"),
              1);
    ExpectDrawable();
    EXPECT_EQ(mesh.vertices[1].x, 1.0f);
    // The second records of faces 0 and 1 name vertices 2 and -1: dropped.
    EXPECT_EQ(mesh.faces[0].b, 1u);
    EXPECT_EQ(mesh.faces[1].a, 1u);
    EXPECT_EQ(mesh.faces[1].c, 1u);
    // Texture face 1 names texture vertex 1 and is dropped: vertex 1 keeps face 0's.
    EXPECT_EQ(mesh.texCoords[1].u, 0.25f);
}

TEST_F(AseReader, FaceWithoutTexFaceLeavesTexCoords)
{
    // Face 1 uses the same three vertices and is handled after face 0. If its lack of a texture
    // face were read as texture vertices 0 0 0, all three would end at 0.875 instead of 0.5 and
    // 0.75.
    ASSERT_EQ(Load("*MESH_NUMVERTEX 3\n*MESH_NUMFACES 2\n*MESH_NUMTVERTEX 2\n"
                   "*MESH_FACE 0: A: 0 B: 1 C: 2\n*MESH_FACE 1: A: 2 B: 1 C: 0\n"
                   "*MESH_TVERT 0 0.875 0.875 0\n*MESH_TVERT 1 0.5 0.75 0\n"
                   "*MESH_TFACE 0 1 1 1\n"),
              1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mesh.texCoords[i].u, 0.5f);
        EXPECT_EQ(mesh.texCoords[i].v, 0.75f);
    }
}

TEST_F(AseReader, NoTexVerticesGivesZeroTexCoords)
{
    // The texture face names texture vertex 0, but no count was given, so there is none and the
    // record has no effect.
    ASSERT_EQ(Load("*MESH_NUMVERTEX 3\n*MESH_NUMFACES 1\n*MESH_FACE 0: A: 0 B: 1 C: 2\n"
                   "*MESH_TFACE 0 0 0 0\n"),
              1);
    ExpectDrawable();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mesh.texCoords[i].u, 0.0f);
        EXPECT_EQ(mesh.texCoords[i].v, 0.0f);
    }
}

TEST_F(AseReader, VertexNormalWithoutNormalsIsSkipped)
{
    // With no *MESH_NORMALS before it there is no array to store the normal in. Its numbers must
    // not reach vertex 0, and the vertex record after it must still be read.
    ASSERT_EQ(Load("*MESH_NUMVERTEX 2\n*MESH_VERTEXNORMAL 0 1 1 1\n*MESH_VERTEX 1 2 2 2\n"), 1);
    EXPECT_EQ(mesh.hasNormals, 0);
    EXPECT_EQ(mesh.normals, nullptr);
    EXPECT_EQ(mesh.vertices[0].x, 0.0f);
    EXPECT_EQ(mesh.vertices[1].x, 2.0f);
}

TEST_F(AseReader, RecordCutOffByTheEndIsIgnored)
{
    const std::string head = "*MESH_NUMVERTEX 2\n*MESH_NUMFACES 1\n*MESH_NUMTVERTEX 1\n"
                             "*MESH_TVERT 0 0.5 0.5 0\n";
    // Each cut lacks at least its last number. Unlike a record stopped by a wrong word, which
    // keeps what came before, a record stopped by the end of the text stores nothing.
    const char* const cuts[] = {
        "*MESH_VERTEX 0 1.0 2.0", "*MESH_VERTEX 0 1.0 2.0 ", "*MESH_VERTEX 0", "*MESH_VERTEX",
        "*MESH_FACE 0: A: 1 B: 1 C:", "*MESH_FACE 0: A: 1 B", "*MESH_FACE 0",
        "*MESH_TFACE 0 0 0", "*MESH_TFACE 0",
    };
    for (const char* cut : cuts) {
        ASSERT_EQ(Load(head + cut), 1) << cut;
        // Face 0 stays all zero when its record is dropped, and that is still drawable because
        // vertex 0 exists.
        ExpectDrawable();
        EXPECT_EQ(mesh.vertices[0].x, 0.0f) << cut;
        EXPECT_EQ(mesh.faces[0].a, 0u) << cut;
        EXPECT_EQ(mesh.texCoords[0].u, 0.0f) << cut;
    }
}

// The tally the asset check reads: which indices a whole record gave, and where each
// count that holds stands; keeping it reads the mesh exactly as without.
TEST_F(AseReader, TallyNamesTheWholeRecordsAndLeavesTheMeshAsItIs)
{
    // The records mix whole, broken, cut-off and out-of-range ones, and the vertex count is given
    // twice, so the tally has to follow the 3 and not the 9.
    const std::string text = "*MESH_NUMVERTEX 9\n*MESH_NUMVERTEX 3\n*MESH_NUMFACES 2\n*MESH_NUMTVERTEX 2\n"
                             "*MESH_VERTEX 0 1 1 1\n*MESH_VERTEX 2 1 1 oops\n*MESH_VERTEX 5 1 1 1\n"
                             "*MESH_FACE 1: A: 0 B: 9 C: 1\n*MESH_FACE 0: A: 0 B: 1\n"
                             "*MESH_TVERT 1 0.5 0.5 0\n*MESH_TFACE 1 1 1 1\n*MESH_TVERT 0 0.5";
    ASSERT_EQ(Load(text), 1);
    Mesh tallied = {};
    MeshRecordTally tally = {};
    ASSERT_EQ(LoadAseMeshFromMemory(text.data(), text.size(), &tallied, 1.0f, &tally), 1);
    // Compares bytes, so even a different sign of zero would count as a change. Texture
    // coordinates are held per vertex, hence 3 of them and not 2.
    EXPECT_EQ(std::memcmp(tallied.vertices, mesh.vertices, sizeof(Vec3) * 3), 0);
    EXPECT_EQ(std::memcmp(tallied.faces, mesh.faces, sizeof(Face) * 2), 0);
    EXPECT_EQ(std::memcmp(tallied.texCoords, mesh.texCoords, sizeof(TexCoord) * 3), 0);
    FreeMesh(&tallied);
    // Vertex 2 stops at "oops" and 5 is past the count; face 0 lacks a corner while face
    // 1's corner outside the vertices is the check's own fault; texture vertex 0 is cut
    // off by the end.
    EXPECT_EQ(tally.given[kVertexRecords], (std::vector<bool>{true, false, false}));
    // True for face 1 means its record was written in full, not that the mesh kept it.
    EXPECT_EQ(tally.given[kFaceRecords], (std::vector<bool>{false, true}));
    EXPECT_EQ(tally.given[kTexVertexRecords], (std::vector<bool>{false, true}));
    // An offset points at the asterisk of the count that holds, here the second vertex count.
    EXPECT_EQ(tally.countOffset[kVertexRecords], text.find("*MESH_NUMVERTEX 3"));
    EXPECT_EQ(tally.countOffset[kFaceRecords], text.find("*MESH_NUMFACES"));
    EXPECT_EQ(tally.countOffset[kTexVertexRecords], text.find("*MESH_NUMTVERTEX"));
}

TEST_F(AseReader, ImpossibleCountsFailAndLeaveTheMeshAlone)
{
    const std::string padding(100, ' ');
    // Each text is little more than 100 characters long, so even 1000 texture vertices could not
    // be written in it. The others are negative, too large for 32 bits, or would ask for huge
    // arrays.
    const std::string texts[] = {
        "*MESH_NUMVERTEX -1\n" + padding,
        "*MESH_NUMFACES -5\n" + padding,
        "*MESH_NUMTVERTEX -2147483648\n" + padding,
        "*MESH_NUMTVFACES -1\n" + padding,
        "*MESH_NUMVERTEX 2000000000\n" + padding,
        "*MESH_NUMFACES 99999999999999999999999\n" + padding,
        "*MESH_NUMTVERTEX 1000\n" + padding,
    };
    for (const std::string& text : texts) {
        Mesh untouched = {};
        // A marker value: it survives only if a failed load leaves the caller's mesh untouched. No
        // arrays are made either, so there is nothing to free.
        untouched.vertexCount = 77;
        EXPECT_EQ(LoadAseMeshFromMemory(text.data(), text.size(), &untouched, 1.0f), 0) << text;
        EXPECT_EQ(untouched.vertexCount, 77);
        EXPECT_EQ(untouched.vertices, nullptr);
    }
}

TEST_F(AseReader, EmptyTextLoadsAnEmptyMesh)
{
    ASSERT_EQ(Load(""), 1);
    EXPECT_EQ(mesh.vertexCount, 0);
    EXPECT_EQ(mesh.faceCount, 0);
    // Even with no vertices the arrays exist, so code that checks these pointers need not treat an
    // empty mesh as a failed load.
    EXPECT_NE(mesh.vertices, nullptr);
    EXPECT_NE(mesh.texCoords, nullptr);
}

TEST(AseFile, MissingFileLeavesTheMeshAsItWas)
{
    Mesh mesh = {};
    // A marker again, this time for a failure before any text is read.
    mesh.faceCount = 12;
    EXPECT_EQ(LoadAseMesh("no-such-dir/missing.ase", &mesh, 1.0f), 0);
    EXPECT_EQ(mesh.faceCount, 12);
    EXPECT_EQ(mesh.faces, nullptr);
}

TEST(AseFile, ReadsFromDisk)
{
    std::string path = testing::TempDir() + "ase_reader_test.ase";
    // Binary mode keeps the line ends as plain LF on Windows too.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(kQuadMesh, file);
    // Closing flushes the buffered text, so it must come before the load opens the same path.
    std::fclose(file);
    Mesh mesh = {};
    EXPECT_EQ(LoadAseMesh(path.c_str(), &mesh, 2.0f), 1);
    EXPECT_EQ(mesh.faceCount, 2);
    // File Z 2.5 times the scale of 2.
    EXPECT_EQ(mesh.vertices[3].y, 5.0f);
    FreeMesh(&mesh);
    // FreeMesh clears the pointer as well, which is what lets the fixture free the same mesh
    // repeatedly.
    EXPECT_EQ(mesh.vertices, nullptr);
    std::remove(path.c_str());
}

} // namespace
