// Cutting a run into chunks, sharing them out, and the record of a finished chunk.
#include "render_chunks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Cuts the needed frames of a run into chunks, shares these among workers by estimated cost, and
// keeps a text record that tells whether a finished chunk's folder is complete. PlanChunks adds up
// the cost of each chunk, and both ShareChunks and ChunkToTakeOver balance work by those sums.
// WriteChunkRecord lists the files present in the folder, so it has to run after they are all
// written; ReadChunkRecord later checks that list against the disk.
constexpr const char* kRecordName = "chunk.txt";

} // namespace

uint64_t ChunkFrames(const FrameRate& rate, double seconds)
{
    // Rounds up to whole frames: 2.5 seconds at 30000/1001 is 74.93, so 75. The small subtraction
    // keeps a product that lands a hair above a whole number from gaining a frame.
    const double frames = std::ceil(seconds * rate.numerator / rate.denominator - 1e-9);
    return std::max<uint64_t>(1, static_cast<uint64_t>(frames));
}

// Windows of chunkFrames are counted from the first needed frame, and a window without needed
// frames gets no chunk. With frames 100, 101 and 230 and a length of 50, the windows are 0, 0 and
// 2: the first chunk covers 0 to 200, the second starts at 200 and runs to the end. The chunks
// therefore join without gaps. neededFrames must be in ascending order, since the subtraction of
// base is unsigned.
std::vector<Chunk> PlanChunks(const std::vector<uint64_t>& neededFrames, uint64_t chunkFrames,
                              const std::function<double(uint64_t frame)>& frameCost)
{
    std::vector<Chunk> chunks;
    if (neededFrames.empty())
        return chunks;
    const uint64_t base = neededFrames.front();
    // A length of 0 would divide by zero below.
    const uint64_t length = std::max<uint64_t>(chunkFrames, 1);
    for (uint64_t frame : neededFrames) {
        const uint64_t window = (frame - base) / length;
        const uint64_t windowStart = base + window * length;
        // The last chunk's newest frame lies before this window, so the frame opens a new chunk;
        // otherwise it joins the last one.
        if (chunks.empty() || chunks.back().lastNeeded < windowStart) {
            const int number = static_cast<int>(chunks.size() + 1);
            if (!chunks.empty())
                chunks.back().endFrame = windowStart;
            chunks.push_back(Chunk{number, chunks.empty() ? 0 : windowStart, kChunkToTheEnd, frame, frame, 0});
        }
        chunks.back().lastNeeded = frame;
        chunks.back().cost += frameCost(frame);
    }
    return chunks;
}

// Hands out the costliest chunks first, each to the part with the least load so far. Costs 5, 3,
// 3, 2 over two parts give {0, 3} with load 7 and {1, 2} with load 6. The shares hold indexes into
// chunks, not chunk numbers, and some are empty when there are more parts than chunks.
std::vector<std::vector<int>> ShareChunks(const std::vector<Chunk>& chunks, int parts)
{
    std::vector<std::vector<int>> shares(static_cast<size_t>(std::max(parts, 1)));
    std::vector<int> order(chunks.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // Stable, so chunks of equal cost stay in index order and the same plan always gives the same
    // shares.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return chunks[a].cost > chunks[b].cost; });
    std::vector<double> load(shares.size(), 0);
    for (int index : order) {
        // The least loaded part; of equals, the one with fewest chunks, then the first.
        size_t best = 0;
        for (size_t p = 1; p < shares.size(); ++p) {
            if (load[p] < load[best] || (load[p] == load[best] && shares[p].size() < shares[best].size()))
                best = p;
        }
        shares[best].push_back(index);
        load[best] += chunks[index].cost;
    }
    // The indexes were added by cost; sorting puts each share back in the order of the film.
    for (std::vector<int>& share : shares)
        std::sort(share.begin(), share.end());
    return shares;
}

// Picks a chunk from the worker with the most cost left. That cost includes its untaken chunks
// before frame, but only one starting at frame or later can be chosen. If worker 0 has 4 left and
// worker 1 has 9, the result is worker 1's first such chunk; -1 means there is none.
int ChunkToTakeOver(const std::vector<Chunk>& chunks, const std::vector<int>& owner, const std::vector<bool>& taken,
                    uint64_t frame)
{
    std::map<int, double> left; // per worker: the cost of its chunks not taken
    std::map<int, int> ahead;   // per worker: its first such chunk at frame or later
    for (size_t i = 0; i < chunks.size() && i < owner.size() && i < taken.size(); ++i) {
        if (owner[i] < 0 || taken[i])
            continue;
        left[owner[i]] += chunks[i].cost;
        // emplace does nothing when the worker already has an entry, so the lowest index stays.
        if (chunks[i].firstFrame >= frame)
            ahead.emplace(owner[i], static_cast<int>(i));
    }
    int best = -1;
    double most = -1;
    for (const auto& [worker, index] : ahead) {
        // Strictly greater, so of equal workers the lowest number wins; starting from -1 lets a
        // worker whose chunks cost 0 be chosen too.
        if (left[worker] > most) {
            most = left[worker];
            best = index;
        }
    }
    return best;
}

double SceneFrameCost(int scene)
{
    // Milliseconds per frame of each scene's own drawing at 640x480, then the readback
    // and encoding of a frame, which every scene pays alike.
    static const double kDraw[] = {1.7, 2.9, 2.0, 2.0, 5.3, 2.7, 5.6, 2.7};
    constexpr double kCapture = 4.0;
    const double draw = scene >= 1 && scene <= 8 ? kDraw[scene - 1] : 1.0;
    // Relative to scene 1, which costs 1; scene 5 costs 9.3 / 5.7, about 1.63.
    return (draw + kCapture) / (kDraw[0] + kCapture);
}

std::string StillFileName(uint64_t frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "still-%06llu.tga", static_cast<unsigned long long>(frame));
    return name;
}

std::string ChunkName(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "chunk-%04d", number);
    return name;
}

bool WriteChunkRecord(const std::string& folder, ChunkRecord record, std::string* error)
{
    std::error_code failure;
    // The caller's list is dropped; what the folder holds is what counts.
    record.files.clear();
    for (const auto& entry : std::filesystem::directory_iterator(folder, failure)) {
        const std::string name = entry.path().filename().string();
        if (name != kRecordName)
            record.files.push_back({name, entry.file_size(failure)});
    }
    // A directory is listed in no particular order; sorting makes the record repeatable.
    std::sort(record.files.begin(), record.files.end());
    std::ostringstream text;
    text << "chunk " << record.number << "\nframes " << record.firstFrame << " " << record.endFrame
         << "\ncaptured " << record.capturedFirst << " " << record.capturedEnd << "\npresented " << record.presented
         << "\nsamples " << record.samples << "\nscenes";
    for (uint64_t start : record.sceneStarts)
        text << " " << start;
    text << "\n";
    for (const auto& [index, frame] : record.tiles)
        text << "tile " << index << " " << frame << "\n";
    for (uint64_t frame : record.stills)
        text << "still " << frame << "\n";
    for (const auto& [name, size] : record.files)
        text << "file " << size << " " << name << "\n";
    // The last line, by which a reader can tell a whole record from a truncated one.
    text << "end\n";
    const std::string path = folder + "/" + kRecordName;
    std::ofstream out(path, std::ios::binary);
    out << text.str();
    // Closing flushes the text, so a late write error shows in the state of out tested next.
    out.close();
    if (!failure && out)
        return true;
    *error = "cannot write " + path;
    return false;
}

// On false, record may be partly filled and why holds a phrase without a subject, such as "has no
// chunk.txt", to follow the chunk's name.
bool ReadChunkRecord(const std::string& folder, ChunkRecord* record, std::string* why)
{
    std::ifstream in(folder + "/" + kRecordName, std::ios::binary);
    if (!in) {
        *why = "has no " + std::string(kRecordName);
        return false;
    }
    *record = ChunkRecord{};
    bool ended = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "chunk")
            words >> record->number;
        else if (key == "frames")
            words >> record->firstFrame >> record->endFrame;
        else if (key == "captured")
            words >> record->capturedFirst >> record->capturedEnd;
        else if (key == "presented")
            words >> record->presented;
        else if (key == "samples")
            words >> record->samples;
        else if (key == "still") {
            uint64_t frame = 0;
            words >> frame;
            record->stills.push_back(frame);
        }
        else if (key == "scenes")
            for (uint64_t start; words >> start;)
                record->sceneStarts.push_back(start);
        else if (key == "tile") {
            std::pair<uint32_t, uint64_t> tile;
            words >> tile.first >> tile.second;
            record->tiles.push_back(tile);
        } else if (key == "file") {
            std::pair<std::string, uint64_t> file;
            words >> file.second;
            // The name comes last on its line and is read to the end, so it may contain spaces.
            std::getline(words >> std::ws, file.first);
            record->files.push_back(file);
        } else if (key == "end")
            ended = true;
        // The loop over scenes ends by failing to read another number, so failure is normal there.
        // Lines with an unknown key pass, but a blank line counts as damage.
        if (words.fail() && key != "scenes") {
            *why = "has a damaged " + std::string(kRecordName);
            return false;
        }
    }
    if (!ended) {
        *why = "has a " + std::string(kRecordName) + " cut short";
        return false;
    }
    for (const auto& [name, size] : record->files) {
        std::error_code failure;
        const uint64_t found = std::filesystem::file_size(folder + "/" + name, failure);
        if (failure) {
            *why = "lacks its " + name;
            return false;
        }
        if (found != size) {
            *why = "has its " + name + " at " + std::to_string(found) + " bytes, not " + std::to_string(size);
            return false;
        }
    }
    // Every still it names is one of its files.
    for (uint64_t frame : record->stills) {
        // The record keeps only frame numbers, so the name is rebuilt here; stills must be saved
        // under StillFileName to be found.
        const std::string name = StillFileName(frame);
        const bool listed = std::any_of(record->files.begin(), record->files.end(),
                                        [&name](const auto& file) { return file.first == name; });
        if (!listed) {
            *why = "lacks its " + name;
            return false;
        }
    }
    return true;
}
