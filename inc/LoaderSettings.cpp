/*
 * Turns loader commands into TGlobal settings: each command folds its word to lower case with
 * LoaderWord, matches it against fixed word lists with IsOneOf, and writes the globals that word
 * selects. TextureLoader picks the texture loader and its flags, or stores a cube-map frame or
 * face order; LoaderMatrix fills one format's axis matrix. Unknown words are only logged, and both
 * commands return 0.
 */
#include "inc/LoaderSettings.h"

#include "engine/api/RuntimeError.h"
#include "inc/TGlobal.h"
#include "inc/TMatrix.h"
#include "platform/BuildVariant.h"
#include "platform/DebugLog.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

std::string LoaderWord(std::string text) {
    // The lambda takes unsigned char so that bytes above 127 never reach std::tolower as negative
    // values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsOneOf(const std::string& word, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (word == w) return true;
    return false;
}

int TextureLoader(const std::string& texid, int lf0, int fr1, int rt2, int bk3, int dn4, int up5) {
    const std::string word = LoaderWord(texid);
    if (IsOneOf(word,
                {"vq", "qnl", "quindle", "assimp", "assimpstream", "qnlassimp", "assimpqnl", "stream", "streams"})) {
        TGlobal::Texture_Loader = 1;
        // Flags change only with loader 1; the library words keep whatever flags were set before.
        TGlobal::Texture_Flags = lf0;
    } else if (IsOneOf(word, {"cpp", "c++", "lib", "library"})) {
        TGlobal::Texture_Loader = 2;
    } else if (IsOneOf(word, {"frame", "frames"})) {
        const int frames[6] = {lf0, fr1, rt2, bk3, dn4, up5};
        // Cubemap_Frame must hold at least six entries, or the copy runs past its end.
        std::copy(frames, frames + 6, TGlobal::Cubemap_Frame.begin());
    } else if (IsOneOf(word, {"face", "faces"})) {
        // The fifth index places +Y and the sixth -Y.
        const int index[6] = {lf0, fr1, rt2, bk3, dn4, up5};
        const int face[6] = {kCubeMapNegativeX, kCubeMapPositiveZ, kCubeMapPositiveX,
                             kCubeMapNegativeZ, kCubeMapPositiveY, kCubeMapNegativeY};
        // Every index is checked before any entry changes.
        for (int i : index)
            Require(i >= 0 && i < static_cast<int>(TGlobal::Cubemap_Face.size()), "TextureLoader",
                    "cube-map face index outside 0 to 11");
        // Example: index {3, 0, ...} stores kCubeMapNegativeX in Cubemap_Face[3] and
        // kCubeMapPositiveZ in Cubemap_Face[0]; a repeated index keeps the later face.
        for (int k = 0; k < 6; ++k)
            TGlobal::Cubemap_Face[index[k]] = face[k];
    } else {
        platform::DebugLog("TextureLoader: unknown word '" + texid + "'");
    }
    return 0;
}

int LoaderMatrix(const std::string& ext, float xx, float xy, float xz, float yx, float yy, float yz, float zx, float zy,
                 float zz) {
    std::string word = LoaderWord(ext);
    // ".MD2" becomes "md2", so the extension may come with or without its dot.
    if (!word.empty() && word[0] == '.') word.erase(0, 1);
    std::shared_ptr<TMatrix> target;
    if (word == "md2") target = TGlobal::Matrix_MD2;
    // The earlier revision's 3DS reader applies its own matrix, and the B3D one is kept beside it.
    if constexpr (build::kEarlierRevision) {
        if (word == "3ds") target = TGlobal::Matrix_3DS;
        if (word == "b3d") target = TGlobal::Matrix_B3D;
    }
    if (target)
        target->SetIdentity(xx, xy, xz, yx, yy, yz, zx, zy, zz);
    else if (word != "3ds" && word != "b3d")
        platform::DebugLog("LoaderMatrix: unknown format '" + ext + "'");
    return 0;
}
