/*
 * Checks how texture records keep their settings, match one another and sit in the two global
 * lists, using real image files where loading is tested. tex_list holds one entry per distinct
 * identity, which is the file, flags and blend together. tex_list_all holds one entry per load, so
 * a texture loaded twice appears in it twice. Listed and the record tests build entries by hand,
 * and TextureLoading writes PNG files to temporary paths before loading them. Most expectations
 * assume each test starts with both lists and the filter list empty.
 */
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Texture.h"
#include "support/EngineFixture.h"
#include "support/TextureFiles.h"

#include <algorithm>

namespace {

using TextureRecord = EngineTest;

// Counts how many times the pointer occurs, so a texture loaded twice gives 2 for tex_list_all.
// This is how the tests tell one load from two.
long Count(const std::list<Texture*>& list, const Texture* t) {
    return std::count(list.begin(), list.end(), t);
}

/// A texture entered in both lists as a load would leave it, without touching GL.
Texture* Listed(const std::string& file, int flags) {
    // Both lists get the same pointer, as after a first load. A second load of the same identity
    // is imitated by pushing to tex_list_all alone.
    Texture* t = new Texture();
    t->file = file;
    t->flags = flags;
    Texture::tex_list.push_back(t);
    Texture::tex_list_all.push_back(t);
    return t;
}

TEST_F(TextureRecord, NewTextureDefaultsAndStoredForms) {
    Texture t;
    EXPECT_EQ(t.blend, 2);
    EXPECT_EQ(t.coords, 0);
    EXPECT_EQ(t.no_frames, 1);
    EXPECT_EQ(t.cube_face, 0);
    EXPECT_EQ(t.cube_mode, 1);
    EXPECT_EQ(t.no_env, 0);
    EXPECT_FLOAT_EQ(t.multitex_factor, 0.5f);
    EXPECT_FLOAT_EQ(t.u_scale, 1);
    EXPECT_FLOAT_EQ(t.u_pos, 0);

    // Scale is kept as its reciprocal and position negated, so the texture matrix can use them directly.
    t.ScaleTexture(2, 4);
    // Worked numbers: a scale of 2 and 4 is stored as 0.5 and 0.25, and the position below is
    // stored as -0.25 and 1. The angle is kept exactly as given.
    EXPECT_FLOAT_EQ(t.u_scale, 0.5f);
    EXPECT_FLOAT_EQ(t.v_scale, 0.25f);
    t.PositionTexture(0.25f, -1);
    EXPECT_FLOAT_EQ(t.u_pos, -0.25f);
    EXPECT_FLOAT_EQ(t.v_pos, 1);
    t.RotateTexture(30);
    EXPECT_FLOAT_EQ(t.angle, 30);
}

TEST_F(TextureRecord, FiltersAddFlagsByCaseSensitiveSubstring) {
    // An empty substring matches every name, so even a created texture with no file gets flags 0 |
    // 9 = 9.
    Texture::TextureFilter("", 9);
    Texture* created = Texture::CreateTexture(64, 32, 0);
    EXPECT_EQ(created->flags, 9);
    EXPECT_EQ(created->width, 64);
    EXPECT_EQ(created->height, 32);
    // Created textures are not entered in tex_list, so they are never found by a lookup.
    EXPECT_EQ(Count(Texture::tex_list, created), 0);
    created->FreeTexture();

    Texture::TextureFilter("glow", 2);
    Texture::TextureFilter("_m", 4);
    Texture t;
    t.file = "data/GLOW_m.png";
    t.flags = 16;
    // Matching filters are OR'ed into the existing flags. The empty filter matches and adds 9,
    // "_m" matches and adds 4, and "glow" does not match, so 16 | 9 | 4 = 29.
    t.FilterFlags();
    EXPECT_EQ(t.flags, 16 | 9 | 4); // "glow" does not match "GLOW"

    Texture::ClearTextureFilters();
    EXPECT_TRUE(Texture::filter_list.empty());
    Texture u;
    // With no filters left, a record with no file keeps its flags at 0.
    u.FilterFlags();
    EXPECT_EQ(u.flags, 0);
}

TEST_F(TextureRecord, EnvironmentTableFillsToTwelveAndEmptiesOnZero) {
    Texture t;
    // The first integer entry goes into slot 0, raises no_env to 1 and sets blend to 9.
    t.TextureGLTexEnvi(0x2300, 0x2100, 0x8570);
    EXPECT_EQ(t.no_env, 1);
    EXPECT_EQ(t.blend, 9);
    EXPECT_EQ(t.env_int[0], 0x8570);
    // The float form writes env_float and leaves env_int at 0 in its slot. It also copies the
    // value into multitex_factor.
    t.TextureGLTexEnvf(0x2300, 0x8573, 2.0f);
    EXPECT_EQ(t.env_pname[1], 0x8573);
    EXPECT_FLOAT_EQ(t.env_float[1], 2.0f);
    EXPECT_EQ(t.env_int[1], 0);
    EXPECT_FLOAT_EQ(t.multitex_factor, 2.0f);

    // Slots 2 to 11 fill the table to its limit of 12 entries.
    for (int i = 2; i < 12; ++i)
        t.TextureGLTexEnvi(0x2300, 0x2100 + i, i);
    EXPECT_EQ(t.no_env, 12);
    t.TextureGLTexEnvi(0x2300, 0x9999, 7);
    t.TextureGLTexEnvf(0x2300, 0x9999, 0.75f);
    EXPECT_EQ(t.no_env, 12);
    EXPECT_FLOAT_EQ(t.multitex_factor, 2.0f); // a full table ignores the float form whole

    // A target of 0 clears all twelve slots and no_env, but blend stays at the 9 that the table
    // set.
    t.TextureGLTexEnvi(0, 0x2100, 1);
    EXPECT_EQ(t.no_env, 0);
    EXPECT_EQ(t.blend, 9);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(t.env_target[i], 0);
        EXPECT_EQ(t.env_pname[i], 0);
        EXPECT_EQ(t.env_int[i], 0);
        EXPECT_EQ(t.env_float[i], 0.0f);
    }
}

TEST_F(TextureRecord, CopySharesGLNamesButNotTheEnvironmentTable) {
    Texture* t = Listed("a.png", 9);
    t->texture = 7;
    t->frames = {7, 8, 9};
    t->no_frames = 3;
    t->framebuffer = {4, 5};
    t->blend = 3;
    t->coords = 1;
    t->ScaleTexture(2, 2);
    t->file_abs = "/abs/a.png";
    t->width = 16;
    t->cube_face = 3;
    t->cube_mode = 2;
    for (int i = 0; i < 3; ++i)
        t->TextureGLTexEnvi(1, 2, 3);
    // The source's factor becomes 0.8, yet the copy below has the default 0.5, because the
    // environment table and its factor are not carried over.
    t->TextureMultitex(0.8f);

    Texture* c = t->Copy();
    // The GL names, frames and framebuffer ids are the same numbers in the copy, so both records
    // refer to the same GL objects.
    EXPECT_EQ(c->texture, 7u);
    EXPECT_EQ(c->frames, t->frames);
    EXPECT_EQ(c->framebuffer, t->framebuffer);
    EXPECT_EQ(c->file, "a.png");
    EXPECT_EQ(c->file_abs, "/abs/a.png");
    EXPECT_EQ(c->flags, 9);
    EXPECT_EQ(c->blend, 9); // the table set blend 9
    EXPECT_EQ(c->coords, 1);
    EXPECT_FLOAT_EQ(c->u_scale, 0.5f);
    EXPECT_EQ(c->width, 16);
    EXPECT_EQ(c->no_frames, 3);
    EXPECT_EQ(c->cube_face, 3);
    EXPECT_EQ(c->cube_mode, 2);
    EXPECT_EQ(c->no_env, 0);
    EXPECT_FLOAT_EQ(c->multitex_factor, 0.5f);
    // A copy is entered in neither list, so lookups never return it.
    EXPECT_EQ(Count(Texture::tex_list, c) + Count(Texture::tex_list_all, c), 0);

    // Freeing the copy touches neither the lists nor the source's GL names.
    c->FreeTexture();
    EXPECT_EQ(Texture::tex_list.size(), 1u);
    EXPECT_EQ(t->texture, 7u);
    // The copy still exists after FreeTexture, so its owner deletes it.
    delete c;
}

TEST_F(TextureRecord, IdentityIsFileFlagsAndBlend) {
    Texture* a = Listed("maps/wall.png", 9);
    Texture probe;
    probe.file = "maps/wall.png";
    probe.flags = 9;
    // TexInList compares file, flags and blend, not the pointer. An unlisted probe with the same
    // three values therefore finds a.
    EXPECT_EQ(probe.TexInList(Texture::tex_list), a);
    EXPECT_EQ(a->TexInList(Texture::tex_list), a);
    probe.blend = 3;
    // Each of the three changes below misses on its own: blend 3 instead of 2, "Wall" against
    // "wall" because the name compare is case-sensitive, and flags 1 instead of 9.
    EXPECT_EQ(probe.TexInList(Texture::tex_list), nullptr);
    probe.blend = 2;
    probe.file = "maps/Wall.png";
    EXPECT_EQ(probe.TexInList(Texture::tex_list), nullptr);
    probe.file = "maps/wall.png";
    probe.flags = 1;
    EXPECT_EQ(probe.TexInList(Texture::tex_list), nullptr);
}

TEST_F(TextureRecord, FreeingATextureLoadedTwiceTakesBothEntries) {
    Texture* a = Listed("a.png", 9);
    Texture::tex_list_all.push_back(a); // the second load's entry
    Texture* other = Listed("b.png", 9);
    // Freeing removes every occurrence of a from tex_list_all, not just one, as well as its
    // tex_list entry.
    a->FreeTexture();
    EXPECT_EQ(Texture::tex_list, std::list<Texture*>{other});
    EXPECT_EQ(Texture::tex_list_all, std::list<Texture*>{other});
}

TEST_F(TextureRecord, AnotherLoadedTextureOfTheSameIdentityKeepsItListed) {
    Texture* a = Listed("a.png", 9);
    Texture* b = Listed("a.png", 9); // loaded while a had another blend
    // b still has a's identity in tex_list_all, so a's tex_list entry stays. Only a's tex_list_all
    // entry goes.
    a->FreeTexture();
    EXPECT_EQ(Texture::tex_list, (std::list<Texture*>{a, b}));
    EXPECT_EQ(Texture::tex_list_all, std::list<Texture*>{b});

    // Clearing must still end, and takes both.
    Texture::ClearTextures();
    EXPECT_TRUE(Texture::tex_list.empty());
    EXPECT_TRUE(Texture::tex_list_all.empty());
}

TEST_F(TextureRecord, FreedTexturesLeaveNoBrushNamingThem) {
    Texture* loaded = Listed("a.png", 9);
    Texture* created = Texture::CreateTexture(8, 8, 0);
    Texture* copy = loaded->Copy();
    Pivot* p = Pivot::CreatePivot();
    p->EntityTexture(loaded, 0, 0);
    p->EntityTexture(created, 0, 1);
    p->EntityTexture(copy, 0, 2);
    Brush* free_standing = Brush::CreateBrush(255, 255, 255);
    free_standing->BrushTexture(loaded, 0, 3);
    Brush* copied = p->GetEntityBrush();

    // Freeing a loaded or created texture empties every brush slot that names it. That includes
    // the entity's own brush, a free-standing brush and the brush returned by GetEntityBrush.
    loaded->FreeTexture();
    created->FreeTexture();
    EXPECT_EQ(p->brush.tex[0], nullptr);
    EXPECT_EQ(p->brush.tex[1], nullptr);
    EXPECT_EQ(p->brush.tex[2], copy); // copies stay with their holders
    // Slots are emptied in place rather than compacted, so no_texs stays 3.
    EXPECT_EQ(p->brush.no_texs, 3);
    EXPECT_EQ(free_standing->tex[3], nullptr);
    EXPECT_EQ(copied->tex[0], nullptr);
    EXPECT_EQ(copied->tex[1], nullptr);
    free_standing->FreeBrush();
    copied->FreeBrush();
    delete copy;
}

TEST_F(TextureRecord, ClearTexturesEmptiesBothLists) {
    Texture* a = Listed("a.png", 9);
    // The second entry for a checks that clearing also copes with duplicates in tex_list_all.
    Texture::tex_list_all.push_back(a);
    Listed("b.png", 9);
    Texture::ClearTextures();
    EXPECT_TRUE(Texture::tex_list.empty());
    EXPECT_TRUE(Texture::tex_list_all.empty());
}

// ---------------------------------------------------------------- loading bookkeeping

class TextureLoading : public EngineTest {
protected:
    // Writes a solid w by h PNG under a temporary name and returns its path. The name parameter
    // lets one test hold several files.
    std::string Png(int w, int h, const std::string& name = "pic.png") {
        std::string path = texfiles::TempPath(name);
        texfiles::WritePng(path, w, h, texfiles::Solid(w, h, 200, 100, 50));
        return path;
    }
};

TEST_F(TextureLoading, SecondLoadOfTheSameFileAndFlagsReturnsTheFirst) {
    Texture::TextureFilter("", 9);
    std::string path = Png(8, 4);
    // The filter adds 9 to the requested 0, so the stored flags and the identity both use 9.
    Texture* a = Texture::LoadTexture(path, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->file, path);
    EXPECT_EQ(a->flags, 9);
    EXPECT_EQ(a->width, 8);
    EXPECT_EQ(a->height, 4);
    Texture* b = Texture::LoadTexture(path, 0);
    EXPECT_EQ(b, a);
    EXPECT_EQ(Count(Texture::tex_list, a), 1);
    // A repeat load adds a tex_list_all entry but no tex_list entry.
    EXPECT_EQ(Count(Texture::tex_list_all, a), 2);

    // Asking for 2 gives 2 | 9 = 11 after filtering, which differs from a's 9, so a new texture is
    // loaded.
    Texture* c = Texture::LoadTexture(path, 2);
    EXPECT_NE(c, a);

    // With another blend, the same file and flags are a different texture.
    a->TextureBlend(3);
    Texture* d = Texture::LoadTexture(path, 0);
    EXPECT_NE(d, a);
    // tex_list now holds a, c and d.
    EXPECT_EQ(Texture::tex_list.size(), 3u);
}

TEST_F(TextureLoading, ACallersTextureStaysValidWhenAnIdenticalOneIsFound) {
    std::string path = Png(4, 4);
    Texture* first = Texture::LoadTexture(path, 0);
    Texture* mine = new Texture();
    // When an identical texture is already listed, the one from the list is returned. The caller's
    // record gets the file name but is not listed, so the caller still owns and deletes it.
    Texture* got = Texture::LoadTexture(path, 0, mine);
    EXPECT_EQ(got, first);
    EXPECT_EQ(mine->file, path); // still a live record
    EXPECT_EQ(Count(Texture::tex_list, mine), 0);
    delete mine;
}

TEST_F(TextureLoading, BackslashesBecomeSlashesInTheCallersName) {
    std::string path = Png(4, 4);
    std::string with_backslashes = path;
    std::replace(with_backslashes.begin(), with_backslashes.end(), '/', '\\');
    // LoadTexture rewrites the caller's string in place, turning each backslash into a slash.
    Texture* t = Texture::LoadTexture(with_backslashes, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(with_backslashes, path);
}

TEST_F(TextureLoading, NamesInAnotherLetterCaseFindTheFile) {
    std::string path = Png(4, 4, "lower.png");
    // "lower.png" is 9 characters long, so substr keeps the directory and the upper-case name
    // replaces the file part.
    std::string shouted = path.substr(0, path.size() - 9) + "LOWER.PNG";
    Texture* t = Texture::LoadTexture(shouted, 0);
    ASSERT_NE(t, nullptr);
    // The stored name and the caller's string both take the spelling found on disk.
    EXPECT_EQ(t->file, path);
    EXPECT_EQ(shouted, path);
}

TEST_F(TextureLoading, FilesThatDoNotLoadLeaveNothingListed) {
    std::string missing = texfiles::TempPath("none.png");
    EXPECT_EQ(Texture::LoadTexture(missing, 0), nullptr);

    std::string garbage = texfiles::TempPath("garbage.png");
    texfiles::WriteBytes(garbage, {0x89, 'P', 'N', 'G', 1, 2, 3});
    EXPECT_EQ(Texture::LoadTexture(garbage, 0), nullptr);
    EXPECT_TRUE(Logged("garbage.png"));
    EXPECT_EQ(Texture::LoadTexture(garbage, 0), nullptr); // no empty texture waits for the second try

    std::string bad_dds = texfiles::TempPath("bad.dds");
    texfiles::WriteBytes(bad_dds, {'D', 'D', 'S', ' ', 0});
    // A DDS header that fails to parse is also refused, and so is a second try.
    EXPECT_EQ(Texture::LoadTexture(bad_dds, 0), nullptr);
    EXPECT_EQ(Texture::LoadTexture(bad_dds, 0), nullptr);

    std::string empty_strip = texfiles::TempPath("narrow.png");
    texfiles::WritePng(empty_strip, 5, 1, texfiles::Solid(5, 1, 1, 2, 3));
    // With flag 128 a strip is cut into six faces, and 5 / 6 gives faces 0 pixels wide, so the
    // load is refused.
    EXPECT_EQ(Texture::LoadTexture(empty_strip, 128), nullptr);

    // No failed load leaves an entry in either list.
    EXPECT_TRUE(Texture::tex_list.empty());
    EXPECT_TRUE(Texture::tex_list_all.empty());
}

TEST_F(TextureLoading, DdsFilesLoadOnceAndSetTheSize) {
    texfiles::DdsHeader cube = texfiles::DdsHeader::Dxt("DXT5", 8, 4, 2);
    cube.caps2 = 0x200;
    std::string path = texfiles::TempPath("sky.dds");
    texfiles::WriteBytes(path, texfiles::SolidDds(cube, {{1, 2, 3}}));
    // The size is taken from the DDS header, 8 by 4.
    Texture* t = Texture::LoadTexture(path, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 8);
    EXPECT_EQ(t->height, 4);
    EXPECT_EQ(t->flags, 128); // the reader marks cube files
    // Its identity now holds flag 128, so a load asking for 128 finds it.
    EXPECT_EQ(Texture::LoadTexture(path, 128), t);
    EXPECT_EQ(Texture::tex_list.size(), 1u);
}

TEST_F(TextureLoading, UpperCaseDdsExtensionGoesToTheImageDecoder) {
    // The extension check is case-sensitive, so a PNG named ".DDS" goes to the image decoder and
    // loads as 6 wide.
    std::string path = Png(6, 2, "pic.DDS");
    Texture* t = Texture::LoadTexture(path, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 6);
}

TEST_F(TextureLoading, StripsCutIntoFramesOrAreRefused) {
    std::string path = Png(256, 64, "strip.png");
    // A 256 by 64 strip gives 256 / 64 = 4 frames of 64 by 64. The texture's width and height
    // become the frame size.
    Texture* t = Texture::LoadAnimTexture(path, 0, 64, 64, 0, 4);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->no_frames, 4);
    EXPECT_EQ(t->frames.size(), 4u);
    EXPECT_EQ(t->width, 64);
    EXPECT_EQ(t->height, 64);

    std::string odd = Png(250, 64, "odd.png");
    // 250 is not a multiple of 64, so the strip is refused and the reason is logged.
    EXPECT_EQ(Texture::LoadAnimTexture(odd, 0, 64, 64, 0, 3), nullptr);
    EXPECT_TRUE(Logged("does not divide"));
    EXPECT_EQ(Texture::LoadAnimTexture(path, 4, 64, 64, 2, 3), nullptr);
    // Neither refused call leaves an entry, so only the first strip stays listed.
    EXPECT_EQ(Texture::tex_list.size(), 1u);
}

TEST_F(TextureLoading, CubeStripTakesOneSixthOfTheWidth) {
    std::string path = Png(600, 100, "cube.png");
    // Flag 128 cuts the strip into six faces: 600 / 6 = 100 wide by 100 high, still counted as one
    // frame.
    Texture* t = Texture::LoadTexture(path, 128);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 100);
    EXPECT_EQ(t->height, 100);
    EXPECT_EQ(t->no_frames, 1);
}

TEST_F(TextureLoading, LoadBrushStoresTheScalesUnchangedInTheSharedTexture) {
    std::string path = Png(4, 4);
    Brush* b = Brush::LoadBrush(path, 0, 2, 3);
    ASSERT_NE(b->tex[0], nullptr);
    EXPECT_EQ(b->no_texs, 1);
    EXPECT_FLOAT_EQ(b->red, 1);
    EXPECT_FLOAT_EQ(b->alpha, 1);
    // The brush's scales, 2 and 3, are stored as given, not as the reciprocals that ScaleTexture
    // stores. The texture is shared with later loads of the same file.
    EXPECT_FLOAT_EQ(b->tex[0]->u_scale, 2);
    EXPECT_FLOAT_EQ(b->tex[0]->v_scale, 3);
    EXPECT_EQ(Texture::LoadTexture(path, 0), b->tex[0]);
    b->FreeBrush();

    // A missing file still gives a brush, with no texture and no_texs of 0, and that brush must
    // still be freed.
    Brush* none = Brush::LoadBrush(texfiles::TempPath("missing.png"), 0, 1, 1);
    EXPECT_EQ(none->tex[0], nullptr);
    EXPECT_EQ(none->no_texs, 0);
    none->FreeBrush();
}

} // namespace
