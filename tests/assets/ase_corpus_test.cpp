// Every third-party ASE file of the corpus loads with the counts its notes state, and
// every face corner stays inside the vertex array.
#include "ase_corpus.h"
#include "assets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

// Runs the ASE reader over a folder of third-party files and holds each result against a row of
// expected counts. Each row of kCorpus becomes one AseCorpus test, which loads the named file and
// checks counts, face indices and finite coordinates. A separate test goes the other way, from
// folder to table, so that a file without a row is noticed as well. Both begin with the same skip
// macro.
struct CorpusFile {
    const char* name;
    int32_t vertexCount;
    int32_t faceCount;
    int32_t texVertexCount;
    int32_t texFaceCount;
    int32_t hasNormals;
};

// GoogleTest finds this overload through the argument's type and prints the file name for a
// parameter, instead of the raw bytes of the struct.
void PrintTo(const CorpusFile& file, std::ostream* os)
{
    *os << file.name;
}

const CorpusFile kCorpus[] = {
    {"MotionCaptureROM.ase", 16, 28, 0, 0, 1},
    {"Rifle.ase", 236, 366, 1098, 366, 1},
    {"ThreeCubesGreen.ASE", 8, 12, 0, 0, 0},
    {"anim2.ASE", 8, 12, 12, 12, 1},
    {"ceilinglight1.ase", 172, 340, 316, 340, 1},
    {"console.ase", 698, 958, 2874, 958, 1},
    {"janctf1support1.ase", 48, 72, 530, 72, 0},
    {"mundo_tree.ase", 1460, 1080, 3240, 1080, 1},
    {"sign_2m10.ase", 18, 16, 18, 16, 1},
    {"transitext.ase", 256, 450, 1350, 450, 0},
    {"tree01a.ase", 196, 168, 196, 168, 1},
    {"vehicle.ase", 191, 378, 260, 378, 1},
};

class AseCorpus : public testing::TestWithParam<CorpusFile> {
protected:
    // A skip raised in SetUp keeps the test body from running.
    void SetUp() override { SKIP_WITHOUT_ASE_CORPUS(); }
};

TEST_P(AseCorpus, LoadsWithItsCountsAndIndicesInRange)
{
    const CorpusFile& expected = GetParam();
    std::filesystem::path path = std::filesystem::path(AseCorpusFolder()) / expected.name;
    ASSERT_TRUE(std::filesystem::exists(path)) << "corpus file missing: " << path;
    Mesh mesh = {};
    ASSERT_EQ(LoadAseMesh(path.c_str(), &mesh, 0.13f), 1);
    EXPECT_EQ(mesh.vertexCount, expected.vertexCount);
    EXPECT_EQ(mesh.faceCount, expected.faceCount);
    EXPECT_EQ(mesh.texVertexCount, expected.texVertexCount);
    EXPECT_EQ(mesh.texFaceCount, expected.texFaceCount);
    EXPECT_EQ(mesh.hasNormals, expected.hasNormals);
    // Needed even where the table gives no texture vertices, as for ThreeCubesGreen.ASE: the
    // coordinates are stored per mesh vertex and the last loop reads one for each.
    ASSERT_NE(mesh.texCoords, nullptr);
    EXPECT_EQ(mesh.normals != nullptr, expected.hasNormals == 1);
    const uint32_t vertexCount = static_cast<uint32_t>(mesh.vertexCount);
    // Bad corners are tallied, up to three per face, so a broken file gives one failure with a
    // total rather than one per corner.
    int outOfRange = 0;
    for (int32_t i = 0; i < mesh.faceCount; ++i)
        outOfRange += (mesh.faces[i].a >= vertexCount) + (mesh.faces[i].b >= vertexCount) +
                      (mesh.faces[i].c >= vertexCount);
    EXPECT_EQ(outOfRange, 0);
    int notFinite = 0;
    for (int32_t i = 0; i < mesh.vertexCount; ++i)
        notFinite += !std::isfinite(mesh.vertices[i].x) + !std::isfinite(mesh.vertices[i].y) +
                     !std::isfinite(mesh.vertices[i].z) + !std::isfinite(mesh.texCoords[i].u) +
                     !std::isfinite(mesh.texCoords[i].v);
    EXPECT_EQ(notFinite, 0);
    FreeMesh(&mesh);
}

INSTANTIATE_TEST_SUITE_P(Files, AseCorpus, testing::ValuesIn(kCorpus),
                         [](const testing::TestParamInfo<CorpusFile>& param) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "Rifle.ase" becomes "Rifle_ase". Two files must not map
                             // to the same result, since test names have to be unique.
                             std::string name = param.param.name;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(AseCorpusFolder, EveryFileIsInTheTable)
{
    // Repeated here because a plain TEST does not go through the fixture's SetUp.
    SKIP_WITHOUT_ASE_CORPUS();
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(AseCorpusFolder())) {
        std::string name = entry.path().filename().string();
        std::string extension = entry.path().extension().string();
        if (extension != ".ase" && extension != ".ASE")
            continue;
        ++files;
        bool listed = false;
        for (const CorpusFile& file : kCorpus)
            listed = listed || name == file.name;
        EXPECT_TRUE(listed) << name;
    }
    // Once each file found is listed, an equal total also shows that no row lacks its file.
    EXPECT_EQ(files, static_cast<int>(std::size(kCorpus)));
}

} // namespace
