// vorlak-assets check, unpack and pack, run as a program on folders made by the tests.
#include "ase_corpus.h"
#include "asset_tool.h"
#include "chunk_encoder.h"
#include "test_support.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sys/wait.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the vorlak-assets program through a shell and judges it by its exit status, its printed
// text and the files it leaves. TestPicture makes pixels, WritePictures saves them as PNG files,
// and the tool packs them once per suite into an archive the tests share. MakeAssets puts a copy
// of that archive into a new asset folder, which a test may spoil before it runs check or unpack.
// In these tests status 1 goes with faulty content, and status 2 with wrong arguments or a folder
// that cannot be used.
struct ToolRun {
    int status;
    std::string output; // stdout and stderr together
};

// The arguments reach the shell as they stand, so paths in them must hold no spaces or shell
// characters. A status of -1 means that the pipe did not open or that the command did not exit
// normally; no test expects it.
ToolRun RunTool(const std::string& arguments)
{
    std::string command = std::string(VORLAK_ASSETS_TOOL) + " " + arguments + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ToolRun run{-1, ""};
    if (!pipe)
        return run;
    char buffer[4096];
    size_t count;
    // Reads to the end before pclose, so the tool can't stall on a full pipe or lose its output to
    // a closed one.
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, count);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A simple picture for each texture, as the show displays it: the key colour around a
// framed square of a colour of its own, half-transparent in one corner.
Bytes TestPicture(int texture)
{
    // The channel count comes from the table entry, so the same routine serves pictures with and
    // without alpha. The result holds exactly width x height x channels bytes, as WritePictures
    // requires.
    const TextureTableEntry& entry = g_textureTable[texture];
    int channels = PictureChannels(entry);
    Bytes picture(static_cast<size_t>(entry.width) * entry.height * channels);
    for (int y = 0; y < entry.height; ++y)
        for (int x = 0; x < entry.width; ++x) {
            uint8_t* pixel = &picture[(static_cast<size_t>(y) * entry.width + x) * channels];
            // In a 128 x 128 picture the square covers x 32 to 95 and y 16 to 79, which leaves key
            // colour on all four sides.
            bool inside = x >= entry.width / 4 && x < entry.width * 3 / 4 && y >= entry.height / 8 &&
                          y < entry.height * 5 / 8;
            // Green-keyed textures get (0, 255, 0) and the others get white.
            uint8_t key[3] = {static_cast<uint8_t>(entry.kind == TextureKind::GreenKey ? 0 : 255), 255,
                              static_cast<uint8_t>(entry.kind == TextureKind::GreenKey ? 0 : 255)};
            // Texture 10 gets (40, 190, 10). Red differs for every texture, so swapped pictures
            // show up, and green stays at 200 or below, so the square can't be mistaken for either
            // key colour.
            uint8_t tone[3] = {static_cast<uint8_t>(texture * 4), static_cast<uint8_t>(200 - texture),
                               static_cast<uint8_t>(texture)};
            for (int c = 0; c < 3; ++c)
                pixel[c] = inside ? tone[c] : key[c];
            // The key area gets alpha 0. In a 128 x 128 picture the half-transparent part is x 32
            // to 63, y 16 to 31, and the rest of the square is opaque, so the alpha plane carries
            // three levels.
            if (channels == 4)
                pixel[3] = !inside ? 0 : (x < entry.width / 2 && y < entry.height / 4 ? 128 : 255);
        }
    return picture;
}

// The callback must return as many bytes as the table entry's size and channel count call for,
// because the PNG writer reads that many without knowing the vector's length. Stops at the first
// file that can't be written.
bool WritePictures(const std::string& folder, const std::function<Bytes(int)>& picture)
{
    for (int t = 0; t < kTextureCount; ++t) {
        const TextureTableEntry& entry = g_textureTable[t];
        int channels = PictureChannels(entry);
        Bytes pixels = picture(t);
        std::string path = JoinPath(folder, std::string(entry.fileStem) + ".png");
        if (!stbi_write_png(path.c_str(), entry.width, entry.height, channels, pixels.data(), entry.width * channels))
            return false;
    }
    return true;
}

// Gives an empty vector when the file is missing or unreadable, which the tests also use to ask
// whether a picture exists. The pixels are converted to the requested channels; the file's own
// count goes into found and is not compared.
Bytes ReadPng(const std::string& path, int channels)
{
    int width = 0, height = 0, found = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &found, channels);
    if (!pixels)
        return {};
    Bytes bytes(pixels, pixels + static_cast<size_t>(width) * height * channels);
    stbi_image_free(pixels);
    return bytes;
}

// The new folder holds its own copy of the archive, so a test can damage it without touching the
// shared one. The caller removes the folder.
std::string MakeAssets(const std::string& archive)
{
    TestAssetOptions options;
    options.dataFile = archive;
    return MakeTestAssetFolder(options);
}

// The archive packed once from the 57 test pictures, shared by every test; each test
// gets a scratch folder with the pictures of its own.
class AssetToolTest : public testing::Test {
protected:
    // CheckFault derives from this fixture but is a suite of its own, so the archive is packed
    // again for it. If a folder or picture can't be written, the pack is skipped and s_packResult
    // keeps its earlier value.
    static void SetUpTestSuite()
    {
        s_packed = MakeTempFolder("asset-tool-packed");
        std::string sharedPictures = JoinPath(s_packed, "pictures");
        if (MakeFolder(sharedPictures) && WritePictures(sharedPictures, TestPicture))
            s_packResult = RunTool("pack " + sharedPictures + " " + JoinPath(s_packed, "data"));
    }
    static void TearDownTestSuite() { RemoveFolder(s_packed); }

    void SetUp() override
    {
        // The suite's set-up makes no assertion itself; a failed pack surfaces here, with the
        // tool's output, in each test that needs the archive.
        ASSERT_EQ(s_packResult.status, 0) << s_packResult.output;
        folder = MakeTempFolder("asset-tool");
        ASSERT_FALSE(folder.empty());
        pictures = JoinPath(folder, "pictures");
        ASSERT_TRUE(MakeFolder(pictures));
        // Tests overwrite and delete pictures, so each works on a set of its own, while the
        // archive is shared and must only be read.
        ASSERT_TRUE(WritePictures(pictures, TestPicture));
        archive = JoinPath(s_packed, "data");
    }
    void TearDown() override { RemoveFolder(folder); }

    static inline std::string s_packed;
    static inline ToolRun s_packResult{-1, "not packed"};
    std::string folder, pictures, archive;
};

TEST_F(AssetToolTest, PackWritesTheFixedLayout)
{
    Bytes bytes;
    ASSERT_TRUE(ReadFileBytes(archive, bytes));
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kDataFileSize));
    // Decodes every chunk at its place in the table, so a plane written to the wrong offset or cut
    // short is named by texture and plane.
    for (const ArchiveChunk& chunk : ArchiveChunks()) {
        Bytes plane;
        EXPECT_EQ(DecodeArchiveChunk(bytes, chunk, plane), chunk.planeSize)
            << g_textureTable[chunk.texture].slotName << " " << PlaneName(chunk.alpha);
    }
}

TEST_F(AssetToolTest, UnpackGivesBackThePixelsAndPackThenGivesTheSameArchive)
{
    std::string assets = MakeAssets(archive);
    std::string unpacked = JoinPath(folder, "unpacked");
    ToolRun unpack = RunTool("unpack " + assets + " " + unpacked);
    ASSERT_EQ(unpack.status, 0) << unpack.output;
    for (int t = 0; t < kTextureCount; ++t) {
        const TextureTableEntry& entry = g_textureTable[t];
        Bytes pixels = ReadPng(JoinPath(unpacked, std::string(entry.fileStem) + ".png"), PictureChannels(entry));
        // Exact equality also covers the key area: TestPicture gives it the key colour with alpha
        // 0, and unpacking has to bring back both.
        EXPECT_EQ(pixels, TestPicture(t)) << entry.fileStem;
    }
    EXPECT_FALSE(ReadPng(JoinPath(unpacked, "contact-sheet.png"), 3).empty());
    std::string repacked = JoinPath(folder, "data-again");
    ToolRun pack = RunTool("pack " + unpacked + " " + repacked);
    ASSERT_EQ(pack.status, 0) << pack.output;
    // Comparing bytes, not pixels, shows that packing is repeatable and that the way through PNG
    // files loses nothing the archive holds.
    EXPECT_EQ(ReadWholeFile(repacked), ReadWholeFile(archive));
    RemoveFolder(assets);
}

TEST_F(AssetToolTest, KeyedPixelsPackTheSameWhateverTheirAlpha)
{
    std::string other = JoinPath(folder, "other-alpha");
    ASSERT_TRUE(MakeFolder(other));
    ASSERT_TRUE(WritePictures(other, [](int t) {
        Bytes picture = TestPicture(t);
        if (PictureChannels(g_textureTable[t]) == 4)
            for (size_t i = 3; i < picture.size(); i += 4)
                if (picture[i] == 0)
                    picture[i] = 77;
        return picture;
    }));
    std::string packed = JoinPath(folder, "data-other");
    ASSERT_EQ(RunTool("pack " + other + " " + packed).status, 0);
    // Equal archives mean that the alpha of key-coloured pixels does not reach the packed data.
    EXPECT_EQ(ReadWholeFile(packed), ReadWholeFile(archive));
}

TEST_F(AssetToolTest, PackNamesEveryPictureThatDoesNotFitAndWritesNothing)
{
    // Noise in one colour plane and one alpha plane: neither packs into its slot.
    ASSERT_TRUE(WritePictures(pictures, [](int t) {
        Bytes picture = TestPicture(t);
        uint32_t state = 12345;
        // Textures 10 and 20 are g_texSet2[5] and g_texSet3[7] in the messages below. Each has one
        // plane spoilt and the other left simple, so the tool must name the right plane as well as
        // the right texture.
        bool colour = t == 10, alpha = t == 20;
        for (size_t i = 0; i < picture.size(); ++i) {
            // The generator wraps at 32 bits, and its top byte is used because the low bits of
            // such a generator repeat after short periods. Noise like this hardly compresses.
            state = state * 1664525 + 1013904223;
            if ((colour && i % 4 != 3) || (alpha && i % 4 == 3))
                picture[i] = static_cast<uint8_t>(state >> 24);
        }
        return picture;
    }));
    std::string out = JoinPath(folder, "never-written");
    ToolRun pack = RunTool("pack " + pictures + " " + out);
    EXPECT_EQ(pack.status, 1);
    // Two faults in one run show that packing goes on to look at later pictures after the first
    // that does not fit.
    EXPECT_NE(pack.output.find("texSet2-5.png: g_texSet2[5] colour plane packs to "), std::string::npos) << pack.output;
    EXPECT_NE(pack.output.find("over its 1584-byte slot"), std::string::npos) << pack.output;
    EXPECT_NE(pack.output.find("texSet3-7.png: g_texSet3[7] alpha plane packs to "), std::string::npos) << pack.output;
    // ReadWholeFile gives an empty string for a file that does not exist.
    EXPECT_TRUE(ReadWholeFile(out).empty());
}

TEST_F(AssetToolTest, PackRejectsAMissingOrMisSizedPicture)
{
    std::remove(JoinPath(pictures, "texSet4-2.png").c_str());
    // 16 x 16 pixels of four bytes, hence the row stride of 64 passed below. The PNG itself is
    // valid, so its size is the one thing to object to.
    Bytes small(16 * 16 * 4, 255);
    ASSERT_TRUE(stbi_write_png(JoinPath(pictures, "texScene1.png").c_str(), 16, 16, 4, small.data(), 64));
    ToolRun pack = RunTool("pack " + pictures + " " + JoinPath(folder, "out"));
    EXPECT_EQ(pack.status, 1);
    EXPECT_NE(pack.output.find("vorlak-assets: texSet4-2.png: is missing\n"), std::string::npos) << pack.output;
    EXPECT_NE(pack.output.find("texScene1.png: is 16 x 16 pixels, g_texScene1 needs 128 x 128"), std::string::npos)
        << pack.output;
}

TEST_F(AssetToolTest, CheckPassesAGoodFolder)
{
    std::string assets = MakeAssets(archive);
    ToolRun check = RunTool("check " + assets);
    EXPECT_EQ(check.status, 0) << check.output;
    // The numbers follow from the fixtures: the test mesh is a box of 8 vertices and 12 faces, and
    // the default test music lasts one second at 44100 Hz in stereo, far short of the show's
    // length.
    EXPECT_NE(check.output.find("data: ok, 677987 bytes"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("3.ase: ok, 8 vertices, 12 faces"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("qnd.mp3: ok, 1.0 s, 44100 Hz, 2 channels; ends 254.1 s before the show's last cue"),
              std::string::npos)
        << check.output;
    RemoveFolder(assets);
}

// One way to damage a good asset folder and the text check must then print. The name becomes part
// of a test name, so it must be unique and made of letters, digits or underscores.
struct FaultCase {
    std::string name;
    std::function<void(const std::string& assets)> spoil;
    std::string expected;
};

// GoogleTest finds this through the namespace of FaultCase; without it, a failure would print the
// struct as raw bytes.
void PrintTo(const FaultCase& fault, std::ostream* out)
{
    *out << fault.name;
}

// Works for the binary archive as well as for mesh text, since a std::string can hold zero bytes.
// The change may also alter the length.
void SpoilFile(const std::string& path, const std::function<void(std::string&)>& change)
{
    std::string text = ReadWholeFile(path);
    change(text);
    WriteTextFile(path, text);
}

// Every case starts from a folder that would pass, so the expected message can be put down to the
// one change made here.
std::vector<FaultCase> FaultCases()
{
    return {
        {"TruncatedData",
         [](const std::string& assets) {
             SpoilFile(JoinPath(assets, "data"), [](std::string& bytes) { bytes.resize(600000); });
         },
         "data: is 600000 bytes, expected 677987"},
        {"TruncatedDataCutsTheLastChunks",
         [](const std::string& assets) {
             // The same cut as the case before, held against another message: the chunk starts at
             // 597102, inside the 600000 bytes, but would end at 613529.
             SpoilFile(JoinPath(assets, "data"), [](std::string& bytes) { bytes.resize(600000); });
         },
         "(g_texSet8[0] colour, offset 597102, 16427 bytes) lies past the end of the file"},
        {"CorruptedChunk",
         [](const std::string& assets) {
             SpoilFile(JoinPath(assets, "data"), [](std::string& bytes) {
                 // Overwrites the start of one chunk and leaves the file's length alone, so just
                 // the decoding can reveal it.
                 for (int i = 0; i < 16; ++i)
                     bytes[119545 + i] = '\xFF';
             });
         },
         "chunk 18 of 113 (g_texSet2[5] colour, offset 119545, 1584 bytes) does not decode within its length"},
        {"ChunkOfTheWrongSize",
         [](const std::string& assets) {
             // A well-formed chunk that holds too little. It decodes without error inside the
             // 2709-byte slot, so the fault shows only when the decoded size is compared with the
             // plane's.
             Bytes small(1000, 7);
             Bytes packed = EncodeChunk(small.data(), small.size());
             SpoilFile(JoinPath(assets, "data"), [&](std::string& bytes) {
                 std::copy(packed.begin(), packed.end(), bytes.begin() + 98952);
             });
         },
         "chunk 11 of 113 (g_texSet2[1] alpha, offset 98952, 2709 bytes) decodes to 1000 bytes, expected 65536"},
        {"FaceIndexOutOfRange",
         [](const std::string& assets) {
             SpoilFile(JoinPath(assets, "3.ase"), [](std::string& text) {
                 // Searches for corner B from the record of face 5 onwards and replaces the text
                 // up to " C:", so the line stays well formed. With 8 vertices the valid indices
                 // are 0 to 7.
                 size_t face = text.find("*MESH_FACE    5:");
                 size_t corner = text.find("B:", face);
                 text.replace(corner, text.find(" C:", corner) - corner, "B:    99");
             });
         },
         "3.ase: face 5: corner B is 99, outside the 8 vertices"},
        {"MissingMesh", [](const std::string& assets) { std::remove(JoinPath(assets, "4.ase").c_str()); },
         "4.ase: is missing"},
        {"MissingData", [](const std::string& assets) { std::remove(JoinPath(assets, "data").c_str()); },
         "data: is missing"},
        {"EmptyMesh", [](const std::string& assets) { WriteTextFile(JoinPath(assets, "2.ase"), ""); },
         "2.ase: is empty"},
        {"MeshOfRandomText",
         [](const std::string& assets) {
             // Contains text and numbers but no record, which must be told apart from the empty
             // file above.
             WriteTextFile(JoinPath(assets, "3.ase"), "Lorem ipsum dolor sit amet,\nconsectetur 12 0.5 -3\n");
         },
         "3.ase: holds no mesh records"},
        {"MeshWithoutVertices",
         [](const std::string& assets) {
             SpoilFile(JoinPath(assets, "1.ase"), [](std::string& text) {
                 // 17 is the length of the text searched for, here and in the face count below, so
                 // exactly the count's record is replaced.
                 text.replace(text.find("*MESH_NUMVERTEX 8"), 17, "*MESH_NUMVERTEX 0");
             });
         },
         "1.ase: has no vertices"},
        {"MeshWithoutFaces",
         [](const std::string& assets) {
             SpoilFile(JoinPath(assets, "5.ase"), [](std::string& text) {
                 text.replace(text.find("*MESH_NUMFACES 12"), 17, "*MESH_NUMFACES 0");
             });
         },
         "5.ase: has no faces"},
        // Counts that promise more records than the file holds: the reader leaves the
        // rest zero, the check names the count's line.
        {"MeshCutShortInsideAVertexRecord",
         [](const std::string& assets) {
             SpoilFile(JoinPath(assets, "3.ase"), [](std::string& text) {
                 // Searching from 15 characters on skips the name, the index and the separator
                 // after it, so the cut falls inside the coordinates of vertex 6. A partial record
                 // does not count: vertices 0 to 5 remain, which makes 6 of 8.
                 text.resize(text.find('\t', text.find("*MESH_VERTEX 6") + 15));
             });
         },
         "3.ase: line 7: *MESH_NUMVERTEX says 8 vertices, but only 6 have a *MESH_VERTEX record (the first without "
         "is vertex 6)"},
        {"FaceRecordMissing",
         [](const std::string& assets) {
             SpoilFile(JoinPath(assets, "2.ase"), [](std::string& text) {
                 // Erases from the newline before the record up to the one that ends it, so a
                 // single line goes and its neighbours stay apart. Here the gap is at the first
                 // face, which leaves 11 of 12.
                 const size_t line = text.rfind('\n', text.find("*MESH_FACE    0:"));
                 text.erase(line, text.find('\n', line + 1) - line);
             });
         },
         "2.ase: line 8: *MESH_NUMFACES says 12 faces, but only 11 have a *MESH_FACE record (the first without is "
         "face 0)"},
        {"TextureVertexRecordMissing",
         [](const std::string& assets) {
             SpoilFile(JoinPath(assets, "1.ase"), [](std::string& text) {
                 // The gap is at the last of the four texture vertices, where the face case above
                 // has it at the first.
                 const size_t line = text.rfind('\n', text.find("*MESH_TVERT 3"));
                 text.erase(line, text.find('\n', line + 1) - line);
             });
         },
         "1.ase: line 33: *MESH_NUMTVERTEX says 4 texture vertices, but only 3 have a *MESH_TVERT record (the first "
         "without is texture vertex 3)"},
        {"MeshThatIsAFolder",
         [](const std::string& assets) {
             // The file must go first, since a folder can't be made under a name in use.
             std::remove(JoinPath(assets, "6.ase").c_str());
             MakeFolder(JoinPath(assets, "6.ase"));
         },
         "6.ase: is a folder, not a file"},
        {"MusicNotMp3",
         [](const std::string& assets) { WriteTextFile(JoinPath(assets, "qnd.mp3"), std::string(5000, 'x')); },
         "qnd.mp3: is not an MP3 file"},
    };
}

// Inherits the packed archive and scratch folder, and adds the fault as the test's parameter.
class CheckFault : public AssetToolTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(CheckFault, NamesTheFaultAndFails)
{
    std::string assets = MakeAssets(archive);
    GetParam().spoil(assets);
    ToolRun check = RunTool("check " + assets);
    EXPECT_EQ(check.status, 1) << check.output;
    // Looks for the message anywhere in the output, because one change can bring several: a
    // truncated archive is reported for its length and for the chunks cut off.
    EXPECT_NE(check.output.find(GetParam().expected), std::string::npos) << check.output;
    RemoveFolder(assets);
}

std::string FaultName(const testing::TestParamInfo<FaultCase>& fault)
{
    return fault.param.name;
}

// FaultName puts the case's name in the test's name; otherwise the cases would be numbered.
INSTANTIATE_TEST_SUITE_P(Cases, CheckFault, testing::ValuesIn(FaultCases()), FaultName);

// Uses no fixture, as no archive is needed. The suite is AssetTool rather than AssetToolTest
// because GoogleTest does not allow TEST and TEST_F in one suite.
TEST(AssetTool, EveryCommandHasHelpAndRefusesWrongArgumentsWithItsUsage)
{
    for (std::string command : {"check", "unpack", "pack"}) {
        ToolRun help = RunTool(command + " --help");
        EXPECT_EQ(help.status, 0) << command;
        // rfind with position 0 can match at the very start alone, so the usage has to be the
        // first thing printed.
        EXPECT_EQ(help.output.rfind("usage: vorlak-assets " + command, 0), 0u) << help.output;
        ToolRun wrong = RunTool(command);
        EXPECT_EQ(wrong.status, 2) << command;
        EXPECT_NE(wrong.output.find("vorlak-assets: " + command + " takes"), std::string::npos) << wrong.output;
        // An option it does not know is refused, not taken for a folder.
        ToolRun bogus = RunTool(command + " --bogus a b");
        EXPECT_EQ(bogus.status, 2) << command;
        EXPECT_EQ(bogus.output.rfind("vorlak-assets: unknown option --bogus\nusage: vorlak-assets " + command, 0), 0u)
            << bogus.output;
    }
    EXPECT_EQ(RunTool("--help").status, 0);
    // One unknown command and one unknown option in the command's place; both must lead to the
    // general usage text.
    for (const char* word : {"frobnicate", "--bogus"}) {
        ToolRun unknown = RunTool(word);
        EXPECT_EQ(unknown.status, 2);
        EXPECT_NE(unknown.output.find("vorlak-assets: unknown"), std::string::npos) << unknown.output;
        EXPECT_NE(unknown.output.find("usage: vorlak-assets COMMAND"), std::string::npos) << unknown.output;
    }
}

// A folder to read that is not there, or is a file: status 2 and one line, whatever
// the command.
TEST(AssetTool, AFolderThatDoesNotExistIsOneLine)
{
    const std::string folder = MakeTempFolder("asset-tool-gone");
    ASSERT_TRUE(WriteTextFile(folder + "/file", "x"));
    const std::string gone = folder + "/gone", file = folder + "/file";
    struct Case {
        std::string arguments, output;
    };
    // The unpack and pack cases name an output that could be created, so the checks after the loop
    // can tell whether the tool made it before looking at its input.
    const Case cases[] = {
        {"check " + gone, gone + ": no such folder"},
        {"check " + file, file + ": not a folder"},
        {"unpack " + gone + " " + folder + "/out", gone + ": no such folder"},
        {"pack " + gone + " " + folder + "/data", gone + ": no such folder"},
    };
    for (const Case& c : cases) {
        ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        // Compares the whole output, so a usage text or a second message would fail the test.
        EXPECT_EQ(run.output, "vorlak-assets: " + c.output + "\n") << c.arguments;
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/out"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/data"));
    RemoveFolder(folder);
}

// What a terminal shows once the output has been drawn: each line as its last
// carriage return left it, without the erase-to-end codes.
std::vector<std::string> TerminalLines(const std::string& output)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A terminal turns each newline into a carriage return and a newline. That trailing return
        // must go before the search below, which would otherwise leave every line empty.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // For "step 1/2", a return and "step 2/2", this keeps "step 2/2". A line without a return
        // is kept whole.
        line = line.substr(line.rfind('\r') == std::string::npos ? 0 : line.rfind('\r') + 1);
        // The code is three characters long: escape, bracket and K. It takes no room on the screen
        // but would spoil comparisons of the text.
        for (size_t code = line.find("\033[K"); code != std::string::npos; code = line.find("\033[K"))
            line.erase(code, 3);
        lines.push_back(line);
        start = end == std::string::npos ? output.size() : end + 1;
    }
    return lines;
}

TEST_F(AssetToolTest, ProgressOnATerminalEndsAsOneFinishedLinePerStep)
{
    std::string assets = MakeAssets(archive);
    // script gives the tool a terminal for stdout and stderr alike.
    ToolRun run{-1, ""};
    // The option q keeps script's own start and end messages out of the output, which would upset
    // the line count below, and /dev/null takes the log it would otherwise write.
    std::FILE* pipe = popen(("script -qfec '" + std::string(VORLAK_ASSETS_TOOL) + " check " + assets + "' /dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, count);
    pclose(pipe);
    const std::vector<std::string> lines = TerminalLines(run.output);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "checking data 113/113"), 1) << run.output;
    // Eight files are checked: six meshes, the archive and the music.
    EXPECT_EQ(lines.size(), 9u) << run.output; // the finished progress line and one per file
    // A line that starts with "checking" must be the finished one, so a progress step left on the
    // screen fails here.
    for (const std::string& line : lines)
        EXPECT_TRUE(line.rfind("checking", 0) != 0 || line == "checking data 113/113") << line;
    RemoveFolder(assets);
}

TEST_F(AssetToolTest, UnpackOfADamagedArchiveWritesNoContactSheet)
{
    std::string assets = MakeAssets(archive);
    // One chunk spoilt: the others are written, the sheet is not.
    SpoilFile(JoinPath(assets, "data"), [](std::string& bytes) {
        for (int i = 0; i < 16; ++i)
            bytes[119545 + i] = '\xFF';
    });
    std::string unpacked = JoinPath(folder, "unpacked");
    ToolRun unpack = RunTool("unpack " + assets + " " + unpacked);
    EXPECT_EQ(unpack.status, 1);
    EXPECT_NE(unpack.output.find("g_texSet2[5]: the colour chunk at offset 119545 does not decode"), std::string::npos)
        << unpack.output;
    EXPECT_NE(unpack.output.find("1 of 57 textures do not decode, so no contact sheet was written"), std::string::npos)
        << unpack.output;
    // The picture before the damaged one is still written, so one bad chunk does not end the
    // unpacking.
    EXPECT_FALSE(ReadPng(JoinPath(unpacked, "texSet2-4.png"), 4).empty());
    EXPECT_FALSE(std::filesystem::exists(JoinPath(unpacked, "texSet2-5.png")));
    EXPECT_FALSE(std::filesystem::exists(JoinPath(unpacked, "contact-sheet.png")));
    // Noise: nothing decodes, one line, and no folder is made.
    std::string noise(kDataFileSize, '\0');
    uint32_t state = 7;
    // The assignment inside the expression carries the state on to the next byte.
    for (char& c : noise)
        c = static_cast<char>((state = state * 1664525u + 1013904223u) >> 24);
    ASSERT_TRUE(WriteTextFile(JoinPath(assets, "data"), noise));
    std::string never = JoinPath(folder, "never");
    unpack = RunTool("unpack " + assets + " " + never);
    EXPECT_EQ(unpack.status, 1);
    // One newline means a single summary line instead of a message for each of the 57 textures.
    EXPECT_EQ(std::count(unpack.output.begin(), unpack.output.end(), '\n'), 1) << unpack.output;
    EXPECT_NE(unpack.output.find("not one of its 57 textures decodes"), std::string::npos) << unpack.output;
    EXPECT_FALSE(std::filesystem::exists(never));
    RemoveFolder(assets);
}

TEST(AssetTool, CheckReportsTheOutOfRangeFacesOfARealMultiObjectFile)
{
    // Stands before the first folder is made, so a skipped test has nothing to clean up.
    SKIP_WITHOUT_ASE_CORPUS();
    std::string assets = MakeTestAssetFolder();
    std::string source = ReadWholeFile(AseCorpusFolder() + "/MotionCaptureROM.ase");
    ASSERT_FALSE(source.empty());
    // Replaces one mesh of a good folder, so the other files stay as generated and the fault count
    // belongs to this file.
    WriteTextFile(JoinPath(assets, "2.ase"), source);
    ToolRun check = RunTool("check " + assets);
    EXPECT_EQ(check.status, 1);
    // Its last object declares 16 vertices; 311 face records of earlier objects reach past them.
    EXPECT_NE(check.output.find("2.ase: 311 faults"), std::string::npos) << check.output;
    RemoveFolder(assets);
}

} // namespace
