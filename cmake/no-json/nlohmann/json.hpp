// Stands in for the full JSON header in the libraries of screens: they get
// typed models from the request layer, and the JSON work stays in model/ and
// network/, whose headers need only <nlohmann/json_fwd.hpp>.
#error "no JSON in this library: read the models, or move the JSON work into model/ or network/"
