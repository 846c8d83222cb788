// Skin lists: which data files are listed, under which names and paths.
#include "game/rules/skin.h"

#include "cfg_test_support.h"
#include "sim/bike.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

using namespace cfgtest;

namespace {

std::vector<std::string> entries(const growable_array *a)
{
    std::vector<std::string> out;
    for (int i = 0; i < a->count; i++) {
        // The elements are string pointers and util_array_at gives an element's address, hence the
        // pointer to a pointer. Null becomes "(null)" because a std::string cannot be built from
        // it.
        const char *t = *(const char *const *)util_array_at(a, i);
        out.push_back(t ? t : "(null)");
    }
    return out;
}

// Entry i of names and entry i of paths describe the same skin. Entry 0 is the default, which has
// a name but no path.
struct list_case {
    const char *prefix;
    std::vector<const char *> files; // sorted, as the file layer lists them
    std::vector<std::string> names;
    std::vector<std::string> paths;
};

TEST(SkinList, ListsTheImagesOfAPrefix)
{
    // In the second case the folder and prefix are cut off, so the files in a/ and b/ both yield
    // alt1 and both stay, while rider_body-.png yields an empty name. Names ending in _norm or
    // _spec, other extensions and files that do not start with the prefix are left out.
    const list_case cases[] = {
        {"rider_body-", {}, {"default"}, {"(null)"}},
        {"rider_body-",
         {"a/rider_body-alt1.png", "b/rider_body-alt1.png", "rider_body-.png",
          "rider_body-alt1_norm.png", "rider_body-alt2_spec.png", "rider_body-jpg.jpg",
          "x/not_rider_body-a.png", "rider_body-zed.png"},
         {"default", "alt1", "alt1", "", "zed"},
         {"(null)", "@a/rider_body-alt1.png", "@b/rider_body-alt1.png", "@rider_body-.png",
          "@rider_body-zed.png"}},
        {"cr125-",
         {"bikes/cr125-blue.png", "bikes/cr125-blue.png.gz", "cr125.png"},
         {"default", "blue"},
         {"(null)", "@bikes/cr125-blue.png"}},
        {nullptr, {"cr125-blue.png"}, {"default"}, {"(null)"}}, // an unknown bike's prefix
    };
    // One list serves all the cases, so each build has to replace what the previous one left.
    skin_list l = {};
    for (const list_case &c : cases) {
        SCOPED_TRACE(c.prefix ? c.prefix : "(no prefix)");
        std::vector<const char *> files = c.files;
        files.push_back(nullptr);
        skin_list_build_from(&l.paths, &l.names, c.prefix, files.data());
        EXPECT_EQ(entries(&l.names), c.names);
        EXPECT_EQ(entries(&l.paths), c.paths);
        EXPECT_EQ(skin_list_count(&l), (int)c.names.size());
        EXPECT_EQ(skin_list_path(&l, 0), nullptr);
        EXPECT_EQ(skin_list_path(&l, skin_list_count(&l)), nullptr);
    }
    util_array_free(&l.paths);
    util_array_free(&l.names);
}

TEST(SkinList, BikeModelsUseTheirGraphicsPrefix)
{
    // A prefix is not always the model name without its year: rs50cr uses the cr125- images. The
    // lookup needs the whole model name, so plain crf250 finds nothing.
    const char *cases[][2] = {
        {"450sxf(2011)", "450sxf-"}, {"crf250(2007)", "crf250-"}, {"yz250f_se(2006)", "yz250f_se-"},
        {"rs50cr", "cr125-"},        {"rs50yz", "yz125-"},        {"125sx", "125sx-"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(skin_bike_prefix(c[0]), c[1]);
    EXPECT_EQ(skin_bike_prefix("crf250"), nullptr);
    for (int i = 0; i < SKIN_BIKE_MODELS; i++)
        EXPECT_STREQ(skin_bike_model_names[i], skin_bike_models[i].model);
}

TEST(SkinList, EveryBikeChoiceIsABikeOfTheTable)
{
    for (const skin_bike_model &m : skin_bike_models)
        EXPECT_NE(bike_info_lookup(m.model), nullptr) << m.model;
}

class SkinData : public ::testing::Test {
protected:
    void SetUp() override
    {
        root();
        defaults();
    }
    // gtest runs this even after a failed ASSERT, so a broken test does not skip the restore.
    void TearDown() override { restore_defaults(); }
};

TEST_F(SkinData, StartUpListsComeFromTheDataFolder)
{
    for (const char *f :
         {"gear/rider_body-red.png", "gear/rider_body-red_norm.png", "rider_head-moon.png",
          "bikes/cr125-blue.png", "bikes/kx125-lime.png", "wheels-gold.png"})
        make_data_file(f);
    // The bike is set before the build because the bike list depends on it: rs50cr takes the
    // prefix cr125-, so blue is listed and lime, an image for kx125, is not.
    ASSERT_EQ(read_settings("bike=rs50cr\n"), 0);
    setup_skin_lists_build();
    EXPECT_EQ(entries(&skin_rider_body.names), (std::vector<std::string>{"default", "red"}));
    EXPECT_STREQ(skin_list_path(&skin_rider_body, 1), "@gear/rider_body-red.png");
    EXPECT_EQ(entries(&skin_rider_head.names), (std::vector<std::string>{"default", "moon"}));
    EXPECT_EQ(entries(&skin_bike.names), (std::vector<std::string>{"default", "blue"}));
    EXPECT_EQ(entries(&skin_wheels.names), (std::vector<std::string>{"default", "gold"}));
    // The choices show the lists.
    EXPECT_EQ(setup_rider_texture.count, 2);
    EXPECT_EQ(setup_bike_texture.count, 2);
    EXPECT_EQ(widget_choice_set_by_name(&setup_bike_texture, "blue"), 1);
    EXPECT_EQ(widget_choice_set_by_name(&setup_wheel_texture, "gold"), 1);
}

} // namespace
