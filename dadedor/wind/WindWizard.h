#pragma once
// The wind wizard's answers and the service that asks for them. The wind object (CFan::
// RunWindWizard) fills an answers record with one identification row per leaf-type generator,
// each paired with its generator and its choice guessed from the name, and hands it to the
// process-wide service; the application's service runs the wind wizard dialog (which starts
// from the answers of its last accepted run), tests and batch scripts install an answer hook
// instead. Nothing here shows a window.
//
// GUI thread only.
#include <functional>
#include <string>
#include <vector>

class CGenerator;

// The choices of an identification row.
enum EWindWizardLeafChoice
{
    WIND_WIZARD_LEAVES = 0,      // "Leaves/Needles"
    WIND_WIZARD_FRUIT = 1,       // "Fruit"
    WIND_WIZARD_FLOWERS = 2,     // "Flowers"
    WIND_WIZARD_STATIONARY = 3,  // "Stationary object"
};

// The model presets, in the order of the dialog's model choice.
enum EWindWizardModel
{
    WIND_WIZARD_SHADE_TREE = 0,  // "Stately shade tree"
    WIND_WIZARD_TALL_PINE = 1,   // "Tall pine tree"
    WIND_WIZARD_ORNAMENTAL = 2,  // "Ornamental, cultivated tree"
    WIND_WIZARD_PALM = 3,        // "Palm tree"
    WIND_WIZARD_BUSH = 4,        // "Bush"
    WIND_WIZARD_GRASS = 5,       // "Grass"
    WIND_WIZARD_FERN = 6,        // "Fern"
    WIND_WIZARD_MODEL_COUNT = 7,
};

// One identification row: the generator it was made for (never re-found by position), the
// name shown and the choice.
struct SWindWizardRow
{
    CGenerator* m_pGenerator = nullptr;
    std::string m_sName;
    int m_nChoice = WIND_WIZARD_LEAVES;
};

// Everything a run of the wizard asks. The defaults are the first run's answers.
struct SWindWizardAnswers
{
    int m_nModel = WIND_WIZARD_SHADE_TREE;  // 0-6; another index runs no preset
    int m_nWeightsAndLevels = 0;            // 0 "Set them for me", 1 "Do nothing, mine are fine"
    int m_nConditions = 0;                  // 0 "Breezy" .. 4 "Stormy", 5 "Do nothing ..."
    int m_nLeafDescription = 0;             // 0 small rustly .. 4 long narrow leaves
    bool m_bIndividualLeaves = false;       // "Individually modeled leaves/needles"
    int m_nFavor = 3;                       // kept and restored, read by no preset
    // Whether the "Individually modeled leaves/needles" row is shown (not for Visual Effects).
    bool m_bShowIndividual = true;
    std::vector<SWindWizardRow> m_vRows;    // in model order
};

// The choice an identification row starts with, from the generator's name: a fruit word
// (first), a flower word or a stationary word anywhere in the name, ignoring ASCII case.
int GuessWindWizardChoice(const std::string& name);

// Answers the record in place; true when the user accepted. The service fills in the answers
// the user gave; the rows keep their generators and order.
using WindWizardService = std::function<bool(SWindWizardAnswers&)>;

// The application's dialog service (an empty one removes it).
void SetWindWizardService(WindWizardService service);
// The answer hook of tests and batch mode; while installed it answers in place of the service.
void SetWindWizardAnswerHook(WindWizardService hook);
// The hook's answer, else the service's; false (cancelled) when neither is installed or in
// batch mode without a hook.
bool AskWindWizard(SWindWizardAnswers& answers);
