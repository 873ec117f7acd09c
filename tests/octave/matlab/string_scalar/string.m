% A stand-in for MATLAB's string scalar, which Octave does not have: an object of class
% 'string' whose char() is its text. MATLAB R2021a and later pass Name=Value names as these.
classdef string
  properties
    text = '';
  end
  methods
    function obj = string(text)
      obj.text = text;
    end
    function c = char(obj)
      c = obj.text;
    end
  end
end
