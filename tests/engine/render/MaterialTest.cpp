/*
 * Checks materials from the library entry to the renderer slot, and the built-in meshes those
 * renderers draw. Entries are found by name, and bad ones are reported through the log while a
 * fallback takes their place. A renderer shares library materials until its own copies are asked
 * for, so the tests are careful about which accessor they call. The fixture collects log lines
 * above Info level in a list, which tests clear before counting the problems of a single step.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "RenderTestWorld.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/Renderer.h"

using namespace engine;

namespace {

struct MaterialTest : ::testing::Test {
    World world{rendertest::TempOptions("materials")};
    World::Scope scope{world};
    std::vector<std::string> problems;
    MaterialTest() {
        // Attached before the renderer is installed, so problems reported during that step are
        // collected too.
        world.Logger().OnLine.Add([this](LogLevel l, const std::string& s) {
            if (l != LogLevel::Info) problems.push_back(s);
        });
        InstallRenderer(world, RendererOptions{});
    }
};

TEST_F(MaterialTest, EngineMaterialsComeFromContentByName) {
    auto& lib = MaterialLibrary::Of(world);
    // The lookup is by plain string, so an entry renamed in the content folder shows up here by
    // name.
    for (const char* name :
         {"Default", "Invisibility", "PreviewGhost", "Highlight", "BlobShadow", "CharacterBody"})
        EXPECT_NE(lib.Find(name), nullptr) << name;
    EXPECT_EQ(lib.Find("Invisibility")->Shader(), ShaderKind::Invisible);
    EXPECT_TRUE(lib.Find("Invisibility")->IsTransparent());
    EXPECT_EQ(lib.Find("Highlight")->Shader(), ShaderKind::Outline);
    EXPECT_FALSE(lib.Find("Default")->IsTransparent());
    EXPECT_NE(lib.Find("BlobShadow")->mainTexture(), nullptr)
        << "named textures resolve to the built-in ones";
}

// Uses a material that belongs to no library. A property that was never set still has a value: the
// fallback depends on the property's name, or for a float on the default the caller passes.
TEST_F(MaterialTest, PropertiesByNameWithShaderDefaults) {
    Material m("Test");
    EXPECT_FALSE(m.HasProperty("_NewColor"));
    EXPECT_EQ(m.GetColor("_NewColor"), Color(1.f)) << "colour slots multiply, so white is neutral";
    EXPECT_EQ(m.GetColor("_EmissionColor"), Color(0.f, 0.f, 0.f, 1.f)) << "no emission by default";
    // Taken before the two setters. The test asks that the version grows, not by how much.
    auto before = m.Version();
    m.SetColor("_NewColor", {0.1f, 0.2f, 0.3f, 1.f});
    m.SetFloat("_OutlineWidth", 0.05f);
    EXPECT_TRUE(m.HasProperty("_NewColor"));
    EXPECT_EQ(m.GetColor("_NewColor"), Color(0.1f, 0.2f, 0.3f, 1.f));
    EXPECT_FLOAT_EQ(m.GetFloat("_OutlineWidth"), 0.05f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Missing", 7.f), 7.f);
    EXPECT_GT(m.Version(), before) << "backends refresh on a version change";
    // The alpha of 0.5 alone makes the material transparent; neither shader nor blend mode is
    // changed.
    m.setColor({1.f, 1.f, 1.f, 0.5f});
    EXPECT_TRUE(m.IsTransparent()) << "a see-through colour draws in the transparent pass";
}

TEST_F(MaterialTest, BadEntriesAreReportedAndSkippedWithoutLosingTheGoodOnes) {
    // A separate library keeps these entries out of the world's own. It already holds Default
    // before any text is loaded.
    MaterialLibrary lib;
    int n = lib.LoadText(R"({
        "Good": {"shader": "Unlit", "_Color": "#ff000080", "_Rim": 0.5, "_Tint": [0, 1, 0]},
        "BadShader": {"shader": "Toon"},
        "BadColour": {"_Color": "#zzz"},
        "BadBlend": {"blend": "Multiply"},
        "NotAnObject": 3
    })",
                         "test.json", &world.Logger());
    // The result counts accepted entries. Of the five, four are refused for different reasons, and
    // each gives one problem, hence the 4 below.
    EXPECT_EQ(n, 1);
    ASSERT_NE(lib.Find("Good"), nullptr);
    EXPECT_EQ(lib.Find("Good")->Shader(), ShaderKind::Unlit);
    // The last two hex digits are the alpha: 80 is 128, so 128 / 255 is about 0.502. The
    // three-number _Tint below gets an alpha of 1.
    EXPECT_NEAR(lib.Find("Good")->GetColor("_Color").a, 128.f / 255.f, 1e-3f);
    EXPECT_EQ(lib.Find("Good")->GetColor("_Tint"), Color(0.f, 1.f, 0.f, 1.f));
    EXPECT_FLOAT_EQ(lib.Find("Good")->GetFloat("_Rim"), 0.5f);
    for (const char* bad : {"BadShader", "BadColour", "BadBlend", "NotAnObject"})
        EXPECT_EQ(lib.Find(bad), nullptr) << bad;
    EXPECT_EQ(problems.size(), 4u);
    EXPECT_NE(lib.Find("Default"), nullptr) << "the fallback material always exists";

    problems.clear();
    EXPECT_EQ(lib.LoadText("{ not json", "broken.json", &world.Logger()), 0);
    EXPECT_EQ(problems.size(), 1u);
    EXPECT_NE(lib.Find("Good"), nullptr) << "a broken file loses nothing already loaded";

    problems.clear();
    // Asked twice on purpose: both calls return the fallback, but only the first adds a line to
    // the list cleared above.
    EXPECT_EQ(lib.FindOrDefault("Nope", &world.Logger())->Name(), "Default");
    EXPECT_EQ(lib.FindOrDefault("Nope", &world.Logger())->Name(), "Default");
    EXPECT_EQ(problems.size(), 1u) << "a missing material is reported once, not every frame";
}

// Two renderers start from the same two library materials. Reading through Materials or
// GetMaterial gives a renderer its own copies, while SharedMaterial and SharedMaterials leave its
// slots as they are.
TEST_F(MaterialTest, SharedMaterialsAndPerRendererInstances) {
    auto& lib = MaterialLibrary::Of(world);
    MaterialPtr body = lib.Find("CharacterBody");
    Color original = body->GetColor("_NewColor");
    auto* red = world.CreateObject("Red")->AddComponent<MeshRenderer>();
    auto* blue = world.CreateObject("Blue")->AddComponent<MeshRenderer>();
    red->SetSharedMaterials({body, lib.Find("CharacterVisor")});
    blue->SetSharedMaterials({body, lib.Find("CharacterVisor")});

    // Instances: colouring one crewmate leaves the library and the other crewmate alone.
    const auto& mats = red->Materials();
    // Calling Materials was enough to turn both slots into instances; no colour had to be changed
    // first.
    ASSERT_EQ(mats.size(), 2u);
    EXPECT_EQ(mats[0]->Name(), "CharacterBody (Instance)");
    EXPECT_TRUE(red->IsInstance(0) && red->IsInstance(1));
    mats[0]->SetColor("_NewColor", {1.f, 0.f, 0.f, 1.f});
    EXPECT_EQ(red->GetMaterial()->GetColor("_NewColor"), Color(1.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(red->Materials()[0], mats[0]) << "a second access returns the same instance";
    EXPECT_EQ(body->GetColor("_NewColor"), original);
    // Blue is read through SharedMaterial on purpose, because GetMaterial would give it an
    // instance and spoil the next check.
    EXPECT_EQ(blue->SharedMaterial(), body);
    EXPECT_FALSE(blue->IsInstance(0));

    // Shared: changing the library material shows on every renderer that shares it.
    body->SetColor("_EmissionColor", {0.f, 0.f, 1.f, 1.f});
    EXPECT_EQ(blue->SharedMaterial()->GetColor("_EmissionColor"), Color(0.f, 0.f, 1.f, 1.f));

    // Putting a shared material back into a slot makes that slot shared again.
    red->SetSharedMaterial(lib.Find("Invisibility"));
    // SetSharedMaterial replaces the first slot alone, so the second keeps the instance made
    // earlier.
    EXPECT_FALSE(red->IsInstance(0));
    EXPECT_TRUE(red->IsInstance(1));
    // Hands the renderer its own list back, which must not lose the slots. GetMaterial then makes
    // a new instance, this time of Invisibility, as the name shows.
    red->SetSharedMaterials(red->SharedMaterials());
    EXPECT_EQ(red->GetMaterial()->Name(), "Invisibility (Instance)");
}

// The three objects cover the forms a scene may use: a list of materials, a single name in place
// of a list, and names that do not exist.
TEST_F(MaterialTest, ScenesNameMeshesAndMaterialSlots) {
    world.Scenes().RegisterScene("Props", Json::parse(R"({"objects": [
        {"name": "Console", "components": [{"type": "MeshRenderer", "_mesh": "Cylinder",
                                            "_materials": ["Default", "Highlight"]}]},
        {"name": "Hat", "components": [{"type": "MeshRenderer", "_mesh": "TopHat", "_materials": "HatFelt"}]},
        {"name": "Odd", "components": [{"type": "MeshRenderer", "_mesh": "Teapot", "_materials": ["Missing"]}]}
    ]})"));
    ASSERT_NE(world.Scenes().LoadSceneNow("Props"), nullptr);
    auto* console = world.Find("Console")->GetComponent<MeshRenderer>();
    ASSERT_EQ(console->SharedMaterials().size(), 2u);
    EXPECT_EQ(console->SharedMaterials()[1]->Name(), "Highlight");
    EXPECT_EQ(console->DrawMesh()->name, "Cylinder");
    auto* hat = world.Find("Hat")->GetComponent<MeshRenderer>();
    EXPECT_EQ(hat->SharedMaterial()->Name(), "HatFelt");
    EXPECT_EQ(hat->DrawMesh()->submeshes.size(), 2u) << "hats have a trim slot";
    // Cleared after the load, so the one problem counted below comes from the lookups that follow
    // and not from loading the scene.
    problems.clear();
    auto* odd = world.Find("Odd")->GetComponent<MeshRenderer>();
    EXPECT_EQ(odd->SharedMaterial()->Name(), "Default");
    EXPECT_EQ(odd->DrawMesh()->name, "Box") << "an unknown mesh draws as a box, with a warning";
    EXPECT_EQ(problems.size(), 1u);
}

TEST(MeshTest, EveryPrimitiveIsClosedOverItsIndicesAndFacesOutward) {
    for (const std::string& name : PrimitiveMeshNames()) {
        MeshPtr m = BuildPrimitiveMesh(name);
        ASSERT_NE(m, nullptr) << name;
        ASSERT_FALSE(m->indices.empty()) << name;
        // Three indices make a triangle, so a remainder would mean an incomplete one.
        EXPECT_EQ(m->indices.size() % 3, 0u) << name;
        for (auto i : m->indices)
            ASSERT_LT(i, m->vertices.size()) << name;
        std::uint32_t covered = 0;
        for (auto& s : m->submeshes)
            covered += s.indexCount;
        // The submeshes' counts must add up to the whole index list; a smaller sum would leave
        // triangles that no submesh draws.
        EXPECT_EQ(covered, m->indices.size()) << name;
        // Face culling needs every triangle wound to agree with its normals.
        for (size_t t = 0; t < m->indices.size(); t += 3) {
            const auto& a = m->vertices[m->indices[t]];
            const auto& b = m->vertices[m->indices[t + 1]];
            const auto& c = m->vertices[m->indices[t + 2]];
            // The cross product points to the side from which the corners run anticlockwise, and
            // the dot product with the three normals is negative when the winding disagrees with
            // them.
            Vector3 geo = glm::cross(b.position - a.position, c.position - a.position);
            // Triangles squeezed to a line or a point have no direction to compare, so they are
            // skipped.
            if (glm::length(geo) < 1e-9f) continue;
            ASSERT_GE(glm::dot(geo, a.normal + b.normal + c.normal), 0.f) << name << " triangle " << t / 3;
        }
    }
    // The builder itself returns null for an unknown name; falling back to a box is the renderer's
    // doing.
    EXPECT_EQ(BuildPrimitiveMesh("Teapot"), nullptr);
    auto box = BuildPrimitiveMesh("Box");
    // Extents are half sizes: 0.5 is a box one unit wide, and 1 in y is the capsule's height of
    // two.
    EXPECT_NEAR(box->boundsExtents.x, 0.5f, 1e-5f);
    auto capsule = BuildPrimitiveMesh("Capsule");
    EXPECT_NEAR(capsule->boundsExtents.y, 1.f, 1e-5f) << "capsules are two units tall";
}

}  // namespace
