#pragma once
// Forward declarations of the core classes. A header that only passes
// elements around by pointer or reference includes this, not the header
// that defines them, so that an edit there rebuilds only its real users.

namespace sulka {

// class records
class ElementClass;
struct PropInfo;
template <class C> class ClassBuilder;

// elements and containers
class TElement;
class TNameElement;
class TOwnerElement;
class TEntity;
class TNameEntity;
class TOwnerEntity;
class TQuickEntity;
class TEnvelopeEntity;
class TAliasElement;
class TAliases;
class TFenraClasses;
class TFenraClass;

// value elements and lists
class TStringElement;
class TIntegerElement;
class TFloatElement;
class TBooleanElement;
class TStringListElement;
class TIntegerListElement;

// models, attribute bags, the system register
class TElementModel;
class TToolModel;
class TProperties;
class TSystemRegister;

// messages, tools, the world
class TFenraMessage;
class TFenraTextMessage;
class TProgressMessage;
class TTool;
class TTechnology;
class TWorld;
class TObjectModel;

// walkers and conditions
class TRecursor;
class TSelector;
class TOperator;
class TCondition;

// object files and scripts
class FilerReader;
class FilerWriter;
class TSave;
class TLoad;
class TCommandLine;

}  // namespace sulka
