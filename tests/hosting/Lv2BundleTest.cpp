// The built LV2 bundle as lilv reads it: every parameter's labelled scale points carry values a host
// can send as they are, inside the parameter's declared range, and each label is the plug-in's own text
// for its value.

#include <gtest/gtest.h>

#include <lilv/lilv.h>

#include "model/ParameterHost.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace
{

struct World
{
    LilvWorld* world = lilv_world_new();
    std::vector<LilvNode*> owned;

    ~World()
    {
        for (auto* n : owned)
            lilv_node_free (n);
        lilv_world_free (world);
    }

    const LilvNode* uri (const char* text) { return owned.emplace_back (lilv_new_uri (world, text)); }

    // The one object of (subject, predicate), or nullptr.
    const LilvNode* get (const LilvNode* subject, const LilvNode* predicate)
    {
        auto* n = lilv_world_get (world, subject, predicate, nullptr);
        return n != nullptr ? owned.emplace_back (n) : nullptr;
    }
};

struct ScalePoint
{
    juce::String label;
    float value = 0.0f;
};

struct Declared
{
    float min = 0.0f, max = 0.0f;
    std::vector<ScalePoint> points;
};

} // namespace

TEST (Lv2Bundle, EveryScalePointIsAPlainValueInRangeThatThePluginNamesByItsLabel)
{
    World w;
    auto* bundle = lilv_new_file_uri (w.world, nullptr, (juce::String (FRAYLOOM_LV2_BUNDLE) + "/").toRawUTF8());
    w.owned.push_back (bundle);
    lilv_world_load_bundle (w.world, bundle);
    const auto* pluginUri = w.uri ("urn:frayloom:pro");
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (w.world), pluginUri);
    ASSERT_NE (plugin, nullptr) << "no plug-in urn:frayloom:pro in " << FRAYLOOM_LV2_BUNDLE;
    // The plug-in's own data file (dsp.ttl) is read on demand.
    ASSERT_GE (lilv_world_load_resource (w.world, pluginUri), 0);

    const auto* type = w.uri ("http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    const auto* value = w.uri ("http://www.w3.org/1999/02/22-rdf-syntax-ns#value");
    const auto* label = w.uri ("http://www.w3.org/2000/01/rdf-schema#label");
    const auto* parameter = w.uri ("http://lv2plug.in/ns/lv2core#Parameter");
    const auto* minimum = w.uri ("http://lv2plug.in/ns/lv2core#minimum");
    const auto* maximum = w.uri ("http://lv2plug.in/ns/lv2core#maximum");
    const auto* scalePoint = w.uri ("http://lv2plug.in/ns/lv2core#scalePoint");

    std::map<juce::String, Declared> declared;
    std::unique_ptr<LilvNodes, decltype (&lilv_nodes_free)> params (lilv_world_find_nodes (w.world, nullptr, type, parameter),
                                                                    &lilv_nodes_free);
    LILV_FOREACH (nodes, i, params.get())
    {
        const auto* param = lilv_nodes_get (params.get(), i);
        const juce::String iri (lilv_node_as_uri (param));
        Declared d;
        const auto* lo = w.get (param, minimum);
        const auto* hi = w.get (param, maximum);
        ASSERT_TRUE (lo != nullptr && hi != nullptr) << iri << " declares no range";
        d.min = lilv_node_as_float (lo);
        d.max = lilv_node_as_float (hi);
        std::unique_ptr<LilvNodes, decltype (&lilv_nodes_free)> points (lilv_world_find_nodes (w.world, param, scalePoint, nullptr),
                                                                        &lilv_nodes_free);
        LILV_FOREACH (nodes, j, points.get())
        {
            const auto* point = lilv_nodes_get (points.get(), j);
            const auto* l = w.get (point, label);
            const auto* v = w.get (point, value);
            ASSERT_TRUE (l != nullptr && v != nullptr) << iri << " has a scale point without label or value";
            d.points.push_back ({ juce::String::fromUTF8 (lilv_node_as_string (l)), lilv_node_as_float (v) });
        }
        declared[iri.fromLastOccurrenceOf (":", false, false)] = d;
    }
    ASSERT_EQ (declared.size(), 43u);

    nib::ParameterHost own;
    int withPoints = 0;
    for (const auto& [id, d] : declared)
    {
        if (d.points.empty())
            continue;
        ++withPoints;
        SCOPED_TRACE (id);
        auto* param = own.state.getParameter (id);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (d.min, param->getNormalisableRange().start);
        EXPECT_EQ (d.max, param->getNormalisableRange().end);
        // One point per choice: every value the plug-in can take is offered, each once.
        EXPECT_EQ ((int) d.points.size(), param->getNumSteps());
        std::set<float> values;
        for (const auto& p : d.points)
        {
            SCOPED_TRACE (p.label);
            EXPECT_GE (p.value, d.min);
            EXPECT_LE (p.value, d.max);
            EXPECT_EQ (param->getText (param->convertTo0to1 (p.value), 1024), p.label);
            values.insert (p.value);
        }
        EXPECT_EQ (values.size(), d.points.size());
    }
    // 26 on/off switches, the two-way choices Run and Mix Mode, then Routing, Pattern Switch, MIDI and the
    // two pattern choices.
    EXPECT_EQ (withPoints, 33);
}
