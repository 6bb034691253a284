#pragma once
// Play metrics: how the game is played, written as key/value pairs into the
// engine's game-state store (TGameState), which offers every pair to the
// registered reporting handlers and otherwise just keeps it.
//
// A counter is a write of "++" + name, which the store turns into the next
// integer. An event is a record: "begin-status" = event name, one
// "add-value" per value (the current scene's name, or "NULL" without a
// scene, then the event's own values), "end-status" = event name.
#include <string>

// Counts one more `name` ("++name").
void CountMetric(const std::string& name);

// Records event `event` with `first` and, when it is not empty, `second`.
void RecordPlayEvent(const std::string& event, const std::string& first, const std::string& second);

// The scene layer tells the metrics which scene is current: the source
// returns its name, or null when no scene exists. Null uninstalls it.
using PlayMetricsSceneSource = const std::string* (*)();
void SetPlayMetricsSceneSource(PlayMetricsSceneSource source);

// A scene is left (reloaded or freed): the "SceneChange" record with its
// name, its hint clicks and its time, closed with the scene's name.
void RecordSceneLeft(const std::string& scene);
// A scene was entered by name: its timer starts again from 0.
void RecordSceneEntered();
